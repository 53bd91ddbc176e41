// A car of the road traffic: drives straight ahead, rolls its tyres and removes itself after
// its lifetime. Both steps are per frame, so a faster frame rate drives faster. It waits
// while the worker or a car going its way stands in its lane just ahead; waiting does not
// count toward its lifetime, so it still leaves at the road's end.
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
    /// The car waits while something is less than this far ahead of its centre, units.
    float stopDistance = 3.5f;
    /// ... and less than this far to either side of its line, units.
    float laneHalfWidth = 1.4f;

    // --- Run time ----------------------------------------------------------------------------
    /// Lifetime, seconds; set by the spawner.
    float destroyTime = 10;
    /// Seconds driven (waits not counted).
    float timer = 0;
    /// It waited this frame.
    bool waiting = false;

    /// Something it must not drive into stands at `p` (world space).
    bool Blocks(Vec3 p) const;

    static void Reflect(TypeBuilder<CarController>& t);

protected:
    void Update() override;

private:
    bool removed_ = false;
};

}  // namespace tw
