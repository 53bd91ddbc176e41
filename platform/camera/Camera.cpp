/*
 * Converts between world points and screen pixels using the object's pose, the field of view and
 * the world's screen size. Both directions pass through coordinates running from -1 to 1 across
 * the screen, with x also scaled by the aspect. They must keep the same scaling, or a projected
 * point and the ray through its pixel stop matching.
 */
#include "platform/camera/Camera.h"

#include <cmath>

#include "platform/core/World.h"

namespace tw {

Camera* Camera::Main(World& world) {
    GameObject* o = world.FindWithTag("MainCamera");
    return o ? o->GetComponent<Camera>() : nullptr;
}

float Camera::aspect() const {
    const World& w = world();
    return w.screenHeight > 0 ? static_cast<float>(w.screenWidth) / w.screenHeight : 1.0f;
}

Vec3 Camera::WorldToScreenPoint(Vec3 worldPoint) const {
    const GameObject& o = gameObject();
    const Vec3 local = glm::inverse(o.rotation()) * (worldPoint - o.position());
    const float tanHalf = std::tan(glm::radians(fieldOfView) / 2);
    const float ndcX = local.x / (local.z * tanHalf * aspect());
    const float ndcY = local.y / (local.z * tanHalf);
    const World& w = world();
    // On a screen 1920 pixels wide, ndcX 0.5 becomes 1.5 / 2 * 1920 = 1440.
    return {(ndcX + 1) / 2 * static_cast<float>(w.screenWidth),
            (ndcY + 1) / 2 * static_cast<float>(w.screenHeight), local.z};
}

Ray Camera::ScreenPointToRay(Vec3 pixel) const {
    const World& w = world();
    // A screen without width counts as its middle, which avoids dividing by zero.
    const float ndcX = w.screenWidth > 0 ? pixel.x / static_cast<float>(w.screenWidth) * 2 - 1 : 0;
    const float ndcY =
        w.screenHeight > 0 ? pixel.y / static_cast<float>(w.screenHeight) * 2 - 1 : 0;
    const float tanHalf = std::tan(glm::radians(fieldOfView) / 2);
    // Direction in camera space with z = 1, so scaling it by the near distance lands on the
    // near plane.
    const Vec3 local(ndcX * tanHalf * aspect(), ndcY * tanHalf, 1);
    const GameObject& o = gameObject();
    const Quat r = o.rotation();
    // The origin needs the unnormalised vector: off centre its length exceeds 1 while its z stays
    // 1.
    return {o.position() + r * (local * nearClipPlane), Normalized(r * local)};
}

void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView);
    t.Field("nearClipPlane", &Camera::nearClipPlane);
    t.Field("farClipPlane", &Camera::farClipPlane);
}
TW_REGISTER_COMPONENT(Camera)

}  // namespace tw
