// The rendering camera: a perspective projection from its object's pose, looking along +z
// with +y up, over the world's screen (world.screenWidth x world.screenHeight pixels, origin
// at the bottom-left).
#pragma once

#include "platform/camera/Ray.h"
#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class Camera : public Component {
public:
    /// Vertical field of view in degrees.
    float fieldOfView = 60;
    /// Distance of the near plane in units; rays from the screen start on it.
    float nearClipPlane = 0.3f;
    /// Distance of the far plane in units.
    float farClipPlane = 1000;

    /// The camera of the first active object tagged "MainCamera", or null. Walks the scene.
    static Camera* Main(World& world);

    /// Screen width over height.
    float aspect() const;
    /// Pixels from the bottom-left of the screen; z is the depth in units along the view
    /// direction (negative behind the camera, where x and y mirror).
    Vec3 WorldToScreenPoint(Vec3 worldPoint) const;
    /// The ray from the near plane through `pixel` (x, y from the bottom-left; z unused).
    Ray ScreenPointToRay(Vec3 pixel) const;

    static void Reflect(TypeBuilder<Camera>& t);
};

}  // namespace tw
