/*
 * Moves a car along its forward axis each frame unless its lane is taken, and ends it once its
 * driven time passes destroyTime. Blocks does the lane test for both the player and sibling cars;
 * Update acts on it and lowers GameBrain::carCount, which the spawner raised.
 */
#include "game/traffic/CarController.h"

#include "game/player/PlayerController.h"
#include "game/traffic/GameBrain.h"
#include "platform/core/World.h"

namespace tw {

void CarController::Reflect(TypeBuilder<CarController>& t) {
    t.Field("moveSpeed", &CarController::moveSpeed);
    t.Field("rotateSpeed", &CarController::rotateSpeed);
    t.Field("Tyres", &CarController::Tyres);
    t.Field("destroyTime", &CarController::destroyTime);
    t.Field("stopDistance", &CarController::stopDistance);
    t.Field("laneHalfWidth", &CarController::laneHalfWidth);
}

// Splits the offset into a part along the car and a part across it. With the default distances a
// point 3 ahead and 1 aside blocks, while one 1.5 aside or behind the car does not.
bool CarController::Blocks(Vec3 p) const {
    const GameObject& car = transform();
    const Vec3 d = p - car.position();
    const float ahead = glm::dot(d, car.forward());
    return ahead > 0 && ahead < stopDistance && std::abs(glm::dot(d, car.right())) < laneHalfWidth;
}
TW_REGISTER_COMPONENT(CarController)

void CarController::Update() {
    if (removed_)
        return;
    GameObject& car = transform();
    waiting =
        PlayerController::instance && Blocks(PlayerController::instance->transform().position());
    if (!waiting && car.parent())
        for (const auto& other : car.parent()->children()) {
            const auto* c = other->GetComponent<CarController>();
            // The positive dot product keeps oncoming cars from counting.
            if (c && c != this && glm::dot(other->forward(), car.forward()) > 0 &&
                Blocks(other->position())) {
                waiting = true;
                break;
            }
        }
    if (waiting)
        return;
    car.SetPosition(car.position() + car.forward() * moveSpeed);
    timer += world().deltaTime();
    for (size_t i = 0; i < Tyres.size() && i < 4; ++i)
        if (GameObject* tyre = Tyres[i].get())
            tyre->SetLocalRotation(tyre->localRotation * Euler(Vec3(rotateSpeed, 0, 0)));
    if (timer > destroyTime) {
        // Keeps a further Update from lowering the shared count twice for one car.
        removed_ = true;
        --GameBrain::carCount;
        world().Destroy(&gameObject());
    }
}

}  // namespace tw
