/*
 * Lists the camera with the world's CameraSystem while it is enabled and supplies the view a brain
 * shows. Enabling and SetPriority draw ranks from the same counter, so whichever happened last
 * wins a tie. UpdateFollow has to run before State for the view to match the target's current
 * position.
 */
#include "platform/camera/VirtualCamera.h"

#include "platform/camera/CameraSystem.h"
#include "platform/core/World.h"

namespace tw {

void VirtualCamera::SetPriority(int priority) {
    priority_ = priority;
    activationOrder_ = world().System<CameraSystem>().NextActivationOrder();
}

CameraPose VirtualCamera::State() const {
    const GameObject& o = gameObject();
    return {o.position(), o.rotation(), fieldOfView};
}

void VirtualCamera::UpdateFollow() {
    if (GameObject* target = Follow.get())
        gameObject().SetPosition(target->position() + followOffset);
}

void VirtualCamera::OnEnable() {
    auto& system = world().System<CameraSystem>();
    activationOrder_ = system.NextActivationOrder();
    system.Add(*this);
}

void VirtualCamera::OnDisable() {
    world().System<CameraSystem>().Remove(*this);
}

void VirtualCamera::Reflect(TypeBuilder<VirtualCamera>& t) {
    // Bound to the member, not to SetPriority, so this path draws no rank; OnEnable does.
    t.Field("Priority", &VirtualCamera::priority_);
    t.Field("Follow", &VirtualCamera::Follow);
    t.Field("followOffset", &VirtualCamera::followOffset);
    t.Field("fieldOfView", &VirtualCamera::fieldOfView);
}
TW_REGISTER_COMPONENT(VirtualCamera)

}  // namespace tw
