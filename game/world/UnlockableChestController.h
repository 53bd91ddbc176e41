// The unlockable of a chest: opens its lid when it unlocks and shows it open when keyed
// after it was unlocked. The reward itself is the ChestController beside it.
#pragma once

#include "game/world/UnlockableController.h"
#include "platform/anim/Animator.h"

namespace tw {

class UnlockableChestController : public UnlockableController {
public:
    /// The animation state that opens the lid.
    static constexpr const char* kOpenState = "Chest-Open";

    // --- Level data ---------------------------------------------------------------------
    Ref<Animator> _animator;
    /// Switched on when the chest opens.
    Ref<GameObject> effects;

    /// Plays "Chest-Open" and shows the effects (the chest's OnUnlock).
    void OpenBox();
    /// Shows the lid open if the chest is already unlocked (the chest's OnSetKey).
    void SetBoxStatus();

    static void Reflect(TypeBuilder<UnlockableChestController>& t);

protected:
    void Awake() override;
};

}  // namespace tw
