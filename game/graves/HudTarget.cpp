/*
 * Finds the world point behind an icon's pixel by casting a camera ray through it and following
 * the ray to the depth of the given point.
 */
#include "game/graves/HudTarget.h"

#include "platform/camera/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"

namespace tw {

Vec3 WorldPointUnderIcon(const GameObject& icon, Vec3 from) {
    Camera* cam = Camera::Main(icon.world());
    if (!cam || !InScreenCanvas(icon))
        return icon.position();
    const RectTransform* rect = icon.GetComponent<RectTransform>();
    const Vec3 pixel = rect ? rect->ScreenPosition() : icon.position();
    float depth = cam->WorldToScreenPoint(from).z;
    if (depth < 1.0f)
        depth = 5.0f;
    const Ray ray = cam->ScreenPointToRay(Vec3(pixel.x, pixel.y, 0));
    const Vec3 eye = cam->gameObject().position();
    const Vec3 forward = cam->gameObject().forward();
    const float along = glm::dot(ray.direction, forward);
    if (along < 1e-4f)
        return icon.position();
    // Depth counts along forward, not along the ray: with depth 10, an origin 0.4 ahead of the eye
    // and along 0.8, the ray runs 12 units.
    return ray.GetPoint((depth - glm::dot(ray.origin - eye, forward)) / along);
}

}  // namespace tw
