// A car of the road traffic: drives straight ahead, rolls its tyres and removes itself after
// its lifetime. Both steps are per frame, so a faster frame rate drives faster.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class CarController : public Component {
public:
    // --- Level data ------------------------------------------------------------------------
    /// Distance driven per frame along the car's forward axis, units.
    float moveSpeed = 0.2f;
    /// Tyre roll per frame, degrees.
    float rotateSpeed = 10;
    /// The tyres; the first four roll.
    std::vector<Ref<GameObject>> Tyres;

    // --- Run time ----------------------------------------------------------------------------
    /// Lifetime, seconds; set by the spawner.
    float destroyTime = 10;
    /// Seconds alive.
    float timer = 0;

    static void Reflect(TypeBuilder<CarController>& t);

protected:
    void Update() override;

private:
    bool removed_ = false;
};

}  // namespace tw
