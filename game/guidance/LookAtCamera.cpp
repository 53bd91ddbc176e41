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
    turnedTo_ = nullptr;  // turn whatever the camera did meanwhile
    turnPending_ = !Turn();
}

namespace {
// Moves below this (metres) since the last turn leave a board as it is: a camera settling on
// its target creeps by far less than that every frame for a long while, and a board turned
// for it would not change by a pixel. Moves add up from the last turn, so a slow drift still
// turns the board once it has gone this far.
constexpr float kStill = 1e-4f;

bool Moved(Vec3 now, Vec3 then) {
    const Vec3 d = now - then;
    return glm::dot(d, d) > kStill * kStill;
}
}  // namespace

bool LookAtCamera::Turn() {
    // The active virtual camera's object, not the rendering camera: during a blend the
    // board already faces where the view is going.
    const CameraBrain* brain = cameraBrain.get();
    const VirtualCamera* active = brain ? brain->ActiveVirtualCamera() : nullptr;
    if (!active)
        return false;
    GameObject& self = gameObject();
    const Vec3 camera = active->gameObject().position();
    const Vec3 here = self.position();
    const GameObject* parent = self.parent();
    const Quat parentRotation = parent ? parent->rotation() : Identity();
    if (active == turnedTo_ && !Moved(camera, turnedCamera_) && !Moved(here, turnedSelf_) &&
        parentRotation == turnedParent_ && self.localRotation == turnedLocal_)
        return true;
    turnedTo_ = active;
    turnedCamera_ = camera;
    turnedSelf_ = here;
    turnedParent_ = parentRotation;
    const Vec3 toCamera = camera - here;
    if (glm::dot(toCamera, toCamera) < 1e-12f)
        return true;  // at the camera itself there is no direction to face
    self.SetRotation(LookRotation(toCamera, lookWorldUp) * Euler(0, 180, 0));
    turnedLocal_ = self.localRotation;
    return true;
}

}  // namespace tw
