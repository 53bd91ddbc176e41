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

/// The six planes of a view or light volume (inward normals), from its combined projection
/// and view matrix; perspective and orthographic alike.
struct Frustum {
    Vec4 planes[6];

    explicit Frustum(const Mat4& viewProjection);
    /// The sphere lies wholly outside one of the planes.
    bool SphereOutside(Vec3 centre, float radius) const;
};

/// What a shadow map covers, in the light's space (LightRotation): a square across the light
/// (x, y) and a depth range along it (larger z is nearer the sun).
struct ShadowArea {
    Vec2 centre{0};
    float side = 0;
    /// Light-space z of the nearest casters kept and of the farthest receivers.
    float nearZ = 0;
    float farZ = 0;

    /// `other` lies wholly inside this area.
    bool Contains(const ShadowArea& other) const;
};

/// World to light space for sunlight travelling along `lightDirection` (looking down -z).
Mat4 LightRotation(Vec3 lightDirection);

/// What the view sees of the ground (tall or wide screens alike, from the bottom edge to the
/// top edge or `shadowDistance` along the view), as a square in light space, deep enough
/// for the casters between it and the light. Not snapped: see ShadowFit.
ShadowArea VisibleShadowArea(const ViewPose& view, float aspect, Vec3 lightDirection,
                             float shadowDistance = 150);

/// The light view and orthographic projection that map `area` onto the shadow map.
Mat4 ShadowAreaViewProjection(const ShadowArea& area, Vec3 lightDirection);

/// The shadow map's light view and orthographic projection for one view: the visible area
/// on a square of `mapTexels` texels. The square's size depends only on the view's
/// orientation and height, and its centre is snapped to whole texels, so shadows hold still
/// while the camera follows.
Mat4 ShadowViewProjection(const ViewPose& view, float aspect, Vec3 lightDirection, int mapTexels,
                          float shadowDistance = 150);

/// The side of a square shadow map for a screen: about one texel per pixel of its longer
/// side over the fitted area (ShadowFit's margin included), so a small screen does not pay
/// for a large map; 512 to 2048.
int ShadowMapTexels(int screenWidth, int screenHeight);

/// The area a cached shadow map was drawn for, kept while the view moves inside it: the map
/// of things that hold still is redrawn only when the view's area leaves the kept one (or
/// shrinks to well under it, when a closer view wants the texels). A refit leaves room on
/// every side, so a camera that follows the worker refits now and then, not every frame.
class ShadowFit {
public:
    /// `margin`: room on each side, as a fraction of the view's square.
    explicit ShadowFit(float margin = 0.15f) : margin_(margin) {}

    /// Keeps or refits the area for the view's `visible` one on a map of `mapTexels`;
    /// true when it refitted (whatever was drawn for the old area is stale).
    bool Update(const ShadowArea& visible, int mapTexels);
    /// The next Update refits.
    void Reset() { valid_ = false; }
    /// Lifetime: until the next Update.
    const ShadowArea& area() const { return area_; }

private:
    float margin_;
    ShadowArea area_;
    bool valid_ = false;
};

}  // namespace tw
