/*
 * Relates canvas units to screen pixels for screen canvases and to scene positions for world
 * canvases. Everything is computed on demand from the public fields and the world's current screen
 * size, with nothing cached, so a resize takes effect at the next call. size() depends on
 * scaleFactor().
 */
#include "platform/ui/Canvas.h"

#include <cassert>
#include <cmath>

#include "platform/core/World.h"

namespace tw {

float Canvas::scaleFactor() const {
    if (!screenSpace())
        return 1;
    assert(referenceResolution.x > 0 && referenceResolution.y > 0 &&
           "Canvas: referenceResolution must be positive");
    const float w = static_cast<float>(world().screenWidth) / referenceResolution.x;
    const float h = static_cast<float>(world().screenHeight) / referenceResolution.y;
    // Blending the logarithms keeps a 2x-wide, 0.5x-high screen at scale 1 for match 0.5.
    const float m = Clamp01(matchWidthOrHeight);
    return std::exp2(Lerp(std::log2(w), std::log2(h), m));
}

Vec2 Canvas::size() const {
    if (!screenSpace())
        return referenceResolution;
    // At match 1, a 1080 x 2400 screen against 1080 x 1920 scales by 1.25, giving 864 x 1920
    // units.
    const float s = scaleFactor();
    return Vec2(static_cast<float>(world().screenWidth) / s,
                static_cast<float>(world().screenHeight) / s);
}

Vec3 Canvas::CanvasToWorld(Vec2 canvasPoint) const {
    // The object sits at the panel's centre: with the defaults, point (0, 0) becomes local (-5.4,
    // -9.6).
    const Vec2 local = (canvasPoint - referenceResolution * 0.5f) * worldScale;
    return transform().TransformPoint(Vec3(local, 0));
}

Canvas* FindCanvas(const GameObject& obj) {
    return obj.GetComponentInParent<Canvas>();
}

bool InScreenCanvas(const GameObject& obj) {
    const Canvas* c = FindCanvas(obj);
    return c && c->screenSpace();
}

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    t.Field("renderMode", &Canvas::renderMode);
    t.Field("referenceResolution", &Canvas::referenceResolution);
    t.Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    t.Field("worldScale", &Canvas::worldScale);
    t.Field("sortingOrder", &Canvas::sortingOrder);
}
TW_REGISTER_COMPONENT(Canvas)

}  // namespace tw
