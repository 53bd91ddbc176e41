#include "game/traffic/CarController.h"

#include "game/traffic/GameBrain.h"
#include "platform/core/World.h"

namespace tw {

void CarController::Reflect(TypeBuilder<CarController>& t) {
    t.Field("moveSpeed", &CarController::moveSpeed);
    t.Field("rotateSpeed", &CarController::rotateSpeed);
    t.Field("Tyres", &CarController::Tyres);
    t.Field("destroyTime", &CarController::destroyTime);
}
TW_REGISTER_COMPONENT(CarController)

void CarController::Update() {
    if (removed_)
        return;
    GameObject& car = transform();
    car.SetPosition(car.position() + car.forward() * moveSpeed);
    timer += world().deltaTime();
    for (size_t i = 0; i < Tyres.size() && i < 4; ++i)
        if (GameObject* tyre = Tyres[i].get())
            tyre->SetLocalRotation(tyre->localRotation * Euler(Vec3(rotateSpeed, 0, 0)));
    if (timer > destroyTime) {
        removed_ = true;
        --GameBrain::carCount;
        world().Destroy(&gameObject());
    }
}

}  // namespace tw
