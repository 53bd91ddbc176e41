// A virtual camera: one view the camera brain may show. Of the live ones (component enabled,
// object active) the brain shows the one of highest priority; a tie goes to the one activated
// or re-prioritised most recently. A camera with a `Follow` target sits at the target's
// position plus a fixed world offset (the worker's camera), keeping its own rotation; without
// one it holds its own pose (close-ups).
#pragma once

#include <cstdint>

#include "platform/camera/CameraPose.h"
#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class VirtualCamera : public Component {
public:
    /// Object followed; null holds this object's own pose. Level data: "Follow".
    Ref<GameObject> Follow;
    /// World-space offset from the followed object's position, in units.
    Vec3 followOffset{0};
    /// Vertical field of view in degrees.
    float fieldOfView = 60;

    /// Level data: "Priority" (default 10).
    int Priority() const { return priority_; }
    /// Sets the priority; the call counts as the most recent change when priorities tie,
    /// even if the value stays the same.
    void SetPriority(int priority);
    /// Rank of the last activation or priority change among all virtual cameras; the
    /// larger wins a tie.
    uint64_t activationOrder() const { return activationOrder_; }
    /// The view it offers now: its object's pose and its field of view.
    CameraPose State() const;
    /// Places the object at `Follow` + `followOffset` when it follows something; called by
    /// the camera system before the brain blends.
    void UpdateFollow();

    static void Reflect(TypeBuilder<VirtualCamera>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int priority_ = 10;
    uint64_t activationOrder_ = 0;
};

}  // namespace tw
