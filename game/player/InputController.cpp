/*
 * Turns a press of the pointer into either a pick or a camera drag. The press tries a pick first;
 * if that takes nothing it starts a drag, and movement beyond a pixel feeds a running yaw that is
 * written whole to the rig. Release clears both flags, so the next press decides afresh.
 */
#include "game/player/InputController.h"

#include <cstdio>

#include "game/resources/ObjectController.h"
#include "platform/camera/Camera.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"

namespace tw {

void InputController::Reflect(TypeBuilder<InputController>& t) {
    t.Field("camParent", &InputController::camParent);
    t.Field("rotateSensitivity", &InputController::rotateSensitivity);
    t.Field("yRotation", &InputController::yRotation);
}
TW_REGISTER_COMPONENT(InputController)

void InputController::Update() {
    const Input& input = world().System<Input>();
    if (input.GetMouseButtonDown(0) && !moveStarted) {
        Pick();
        if (!hit) {
            firstTouch = input.mousePosition();
            moveStarted = true;
        }
    }
    if (input.GetMouseButton(0) && moveStarted) {
        lastTouch = input.mousePosition();
        // Moves of a pixel or less add up until the finger has gone further.
        if (glm::length(lastTouch - firstTouch) > 1.0f) {
            // Only the horizontal part turns the rig; moving the start up to the finger keeps
            // pixels from counting twice.
            Turn((lastTouch - firstTouch).x);
            firstTouch = lastTouch;
        }
    }
    if (input.GetMouseButtonUp(0)) {
        hit = false;
        moveStarted = false;
        firstTouch = Vec3(0);
        lastTouch = Vec3(0);
    }
}

void InputController::Turn(float dx) {
    // With a sensitivity of 10, 20 pixels in a 0.02 s frame add 20 * 10 * 0.02 = 4 degrees.
    yRotation += dx * rotateSensitivity * world().deltaTime();
    if (camParent)
        camParent->SetLocalRotation(Euler(0, yRotation, 0));
}

void InputController::Pick() {
    Camera* cam = Camera::Main(world());
    if (!cam)
        return;
    const Ray ray = cam->ScreenPointToRay(world().System<Input>().mousePosition());
    const auto hits = world().System<Physics>().RaycastAll(ray.origin, ray.direction, kPickDistance,
                                                           GetMask({"PickableObject"}));
    // Objects already picked are passed over, so a free one behind them can still be taken.
    for (const RaycastHit& h : hits) {
        ObjectController* obj = h.gameObject()->GetComponent<ObjectController>();
        if (!obj || obj->IsPicked())
            continue;
        obj->Pick();
        std::puts("Object Picked");
        hit = true;
        return;
    }
}

}  // namespace tw
