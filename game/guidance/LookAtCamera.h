// A billboard: keeps its back turned to the active virtual camera's object, so that its
// face (the negative forward axis) looks at the player. It turns only when the camera or the
// board itself has moved (by more than a tenth of a millimetre) since it last turned: a still
// island costs a comparison a board.
#pragma once

#include "platform/camera/CameraBrain.h"
#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/scene/Reflect.h"

namespace tw {

class LookAtCamera : public Component {
public:
    Vec3 lookWorldUp{0, 1, 0};
    /// false: turn only at the first frame and when the object becomes active.
    bool update = true;
    /// Found at run time.
    Ref<CameraBrain> cameraBrain;

    static void Reflect(TypeBuilder<LookAtCamera>& t);

protected:
    void OnEnable() override;
    void Start() override;
    void Update() override;

private:
    void FindBrainAndTurn();
    /// False when there is no active virtual camera to turn to.
    bool Turn();

    // A board that turns once and found no camera yet (the brain picks its first one at the
    // end of the first frame) turns as soon as there is one.
    bool turnPending_ = false;
    // What the board last turned for: the camera object and both world positions.
    const VirtualCamera* turnedTo_ = nullptr;
    Vec3 turnedCamera_{0};
    Vec3 turnedSelf_{0};
    Quat turnedParent_ = Identity();
    Quat turnedLocal_ = Identity();  // what this board set; anything else turned it
};

}  // namespace tw
