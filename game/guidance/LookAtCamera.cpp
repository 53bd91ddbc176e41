#include "game/guidance/LookAtCamera.h"

#include "platform/core/World.h"

namespace tw {

void LookAtCamera::Reflect(TypeBuilder<LookAtCamera>& t) {
    t.Field("lookWorldUp", &LookAtCamera::lookWorldUp);
    t.Field("update", &LookAtCamera::update);
}
TW_REGISTER_COMPONENT(LookAtCamera)

void LookAtCamera::OnEnable() {
    FindBrainAndTurn();
}

void LookAtCamera::Start() {
    FindBrainAndTurn();
}

void LookAtCamera::Update() {
    if (update || turnPending_)
        turnPending_ = !Turn();
}

void LookAtCamera::FindBrainAndTurn() {
    cameraBrain = Ref<CameraBrain>(world().FindObjectOfType<CameraBrain>());
    turnPending_ = !Turn();
}

bool LookAtCamera::Turn() {
    // The active virtual camera's object, not the rendering camera: during a blend the
    // board already faces where the view is going.
    const CameraBrain* brain = cameraBrain.get();
    const VirtualCamera* active = brain ? brain->ActiveVirtualCamera() : nullptr;
    if (!active)
        return false;
    GameObject& self = gameObject();
    const Vec3 toCamera = active->gameObject().position() - self.position();
    if (glm::dot(toCamera, toCamera) < 1e-12f)
        return true;  // at the camera itself there is no direction to face
    self.SetRotation(LookRotation(toCamera, lookWorldUp) * Euler(0, 180, 0));
    return true;
}

}  // namespace tw
