/*
 * Ties a chest's lid animation and effects to the OnUnlock and OnSetKey events of its base class.
 * The listeners are added in Awake, so they hear only what is invoked after it.
 */
#include "game/world/UnlockableChestController.h"

#include "game/guidance/GuidanceItemController.h"

namespace tw {

void UnlockableChestController::Reflect(TypeBuilder<UnlockableChestController>& t) {
    ReflectCommon(t);
    t.Field("_animator", &UnlockableChestController::_animator);
    t.Field("effects", &UnlockableChestController::effects);
    t.Method("OpenBox", &UnlockableChestController::OpenBox);
    t.Method("SetBoxStatus", &UnlockableChestController::SetBoxStatus);
}
TW_REGISTER_COMPONENT(UnlockableChestController)

void UnlockableChestController::Awake() {
    OnUnlock.AddListener([this] { OpenBox(); });
    OnSetKey.AddListener([this] { SetBoxStatus(); });
}

void UnlockableChestController::OpenBox() {
    if (_animator)
        _animator->Play(kOpenState);
    if (effects)
        effects->SetActive(true);
}

void UnlockableChestController::SetBoxStatus() {
    // Keying can happen again on an open chest, so unlike OpenBox this leaves the effects
    // untouched.
    if (status == Status::Unlocked && _animator)
        _animator->Play(kOpenState);
}

}  // namespace tw
