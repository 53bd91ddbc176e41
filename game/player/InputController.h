// Camera and tap input: dragging the finger turns a camera rig about the vertical axis, and a
// tap on an object of layer "PickableObject" picks it (a press that picks starts no drag).
#pragma once

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class InputController : public Component {
public:
    /// The camera rig turned about the vertical axis (level data).
    Ref<GameObject> camParent;
    /// Degrees per pixel per second (level data).
    float rotateSensitivity = 0;
    /// Accumulated yaw of the rig, degrees.
    float yRotation = 0;
    /// This press picked an object.
    bool hit = false;
    /// A camera drag is under way.
    bool moveStarted = false;
    /// Drag positions in screen pixels.
    Vec3 firstTouch{0};
    Vec3 lastTouch{0};

    /// Longest pick ray from the main camera, world units.
    static constexpr float kPickDistance = 50.0f;

    static void Reflect(TypeBuilder<InputController>& t);

protected:
    void Update() override;

private:
    /// Picks the first not yet picked object under the pointer; sets `hit` when it does.
    void Pick();
    void Turn(float dx);
};

}  // namespace tw
