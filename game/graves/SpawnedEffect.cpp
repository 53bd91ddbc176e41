/*
 * Plays the object's own feedbacks on start, if it has a player for them, and schedules the
 * object's removal either way.
 */
#include "game/graves/SpawnedEffect.h"

#include "platform/core/World.h"
#include "platform/feedback/FeedbackPlayer.h"

namespace tw {

void SpawnedEffect::Reflect(TypeBuilder<SpawnedEffect>& t) {
    t.Field("lifetime", &SpawnedEffect::lifetime);
}
TW_REGISTER_COMPONENT(SpawnedEffect)

void SpawnedEffect::Start() {
    if (auto* feedbacks = GetComponent<FeedbackPlayer>())
        feedbacks->PlayFeedbacks();
    world().Destroy(&gameObject(), lifetime);
}

}  // namespace tw
