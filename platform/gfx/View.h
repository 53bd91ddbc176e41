// A camera's view as the renderer and the HUD use it: pose, lens and the conversions
// between the game's left-handed world and OpenGL's right-handed clip space. Headless, so
// projections of labels and markers can be tested without a window.
#pragma once

#include "platform/core/Math.h"

namespace tw {

struct ViewPose {
    Vec3 position{0, 10, -10};
    /// The camera looks along rotation * +z, with rotation * +y up.
    Quat rotation = Identity();
    /// Vertical field of view in degrees.
    float fieldOfView = 60;
    float nearClip = 0.3f;
    float farClip = 500;

    Vec3 forward() const { return rotation * kForward; }
};

/// World to OpenGL eye space (right-handed, looking down -z): the z axis is flipped here
/// and nowhere else.
Mat4 ViewMatrix(const ViewPose& view);
/// OpenGL perspective projection for a screen of the given width / height.
Mat4 ProjectionMatrix(const ViewPose& view, float aspect);

/// A world point on a screen of `size` pixels: x, y from the bottom-left; z is the
/// distance in front of the camera in world units (negative behind it).
Vec3 WorldToScreenPoint(const ViewPose& view, Vec2 size, Vec3 world);

/// The world direction through a screen point (pixels from the bottom-left), unit length.
Vec3 ScreenPointToDirection(const ViewPose& view, Vec2 size, Vec2 screen);

/// The shadow map's light view and orthographic projection: a square of `mapTexels` texels
/// around the ground the view sees (tall or wide screens alike, from the bottom edge to the
/// top edge or `shadowDistance` along the view), deep enough for the casters between it and
/// the light. The square's size depends only on the view's orientation and height, and its
/// centre is snapped to whole texels, so shadows hold still while the camera follows.
Mat4 ShadowViewProjection(const ViewPose& view, float aspect, Vec3 lightDirection, int mapTexels,
                          float shadowDistance = 150);

}  // namespace tw
