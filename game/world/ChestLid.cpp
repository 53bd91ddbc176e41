/*
 * Each late update turns the animator's progress through the open state into an eased hinge angle.
 */
#include "game/world/ChestLid.h"

#include <algorithm>

#include "game/world/UnlockableChestController.h"
#include "platform/tween/Ease.h"

namespace tw {

void ChestLid::Reflect(TypeBuilder<ChestLid>& t) {
    t.Field("animator", &ChestLid::animator);
    t.Field("lid", &ChestLid::lid);
    t.Field("openAngle", &ChestLid::openAngle);
}
TW_REGISTER_COMPONENT(ChestLid)

void ChestLid::LateUpdate() {
    if (!animator || !lid)
        return;
    const AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(0);
    // The clamp keeps the lid open once the time passes 1. OutBack overshoots, so openness_
    // briefly exceeds 1 before settling there.
    const float t = state.IsName(UnlockableChestController::kOpenState)
                        ? std::clamp(state.normalizedTime, 0.0f, 1.0f)
                        : 0.0f;
    openness_ = Evaluate(Ease::OutBack, t);
    lid->SetLocalEulerAngles(Vec3(openAngle * openness_, 0, 0));
}

}  // namespace tw
