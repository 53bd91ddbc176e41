// Poses a chest's lid from its animator: while the animator's base layer plays
// "Chest-Open" the lid swings up about its hinge over that state's length, and it lies shut
// in any other state. The chest's animator only keeps states and times; this is what makes
// the opening visible.
#pragma once

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class ChestLid : public Component {
public:
    Ref<Animator> animator;
    /// The lid object; its origin is the hinge.
    Ref<GameObject> lid;
    /// Local x rotation of the fully open lid, degrees; positive lifts the front (-z) edge up
    /// and back over the hinge.
    float openAngle = 110;

    /// 0 shut .. 1 open, as last posed.
    float openness() const { return openness_; }

    static void Reflect(TypeBuilder<ChestLid>& t);

protected:
    void LateUpdate() override;

private:
    float openness_ = 0;
};

}  // namespace tw
