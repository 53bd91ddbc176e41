#include "platform/gfx/View.h"

#include <glm/gtc/matrix_transform.hpp>

namespace tw {

Mat4 ViewMatrix(const ViewPose& view) {
    // Inverse of the camera's pose, then a mirror of z: our +z forward becomes GL's -z.
    const Mat4 worldToCamera =
        glm::mat4_cast(glm::conjugate(view.rotation)) * glm::translate(Mat4(1), -view.position);
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * worldToCamera;
}

Mat4 ProjectionMatrix(const ViewPose& view, float aspect) {
    return glm::perspective(glm::radians(view.fieldOfView), aspect, view.nearClip, view.farClip);
}

Vec3 WorldToScreenPoint(const ViewPose& view, Vec2 size, Vec3 world) {
    const Vec3 local = glm::conjugate(view.rotation) * (world - view.position);
    const float aspect = size.y > 0 ? size.x / size.y : 1;
    const float t = std::tan(glm::radians(view.fieldOfView) * 0.5f);
    // Behind the camera the point would flip across the centre; divide by |z| so a point
    // just behind lands off-screen on its own side instead.
    const float depth = std::abs(local.z) > 1e-6f ? std::abs(local.z) : 1e-6f;
    const float ndcX = local.x / (depth * t * aspect);
    const float ndcY = local.y / (depth * t);
    return Vec3((ndcX * 0.5f + 0.5f) * size.x, (ndcY * 0.5f + 0.5f) * size.y, local.z);
}

Vec3 ScreenPointToDirection(const ViewPose& view, Vec2 size, Vec2 screen) {
    const float aspect = size.y > 0 ? size.x / size.y : 1;
    const float t = std::tan(glm::radians(view.fieldOfView) * 0.5f);
    const float ndcX = size.x > 0 ? screen.x / size.x * 2 - 1 : 0;
    const float ndcY = size.y > 0 ? screen.y / size.y * 2 - 1 : 0;
    return glm::normalize(view.rotation * Vec3(ndcX * t * aspect, ndcY * t, 1));
}

}  // namespace tw
