#include "platform/gfx/View.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

Mat4 ShadowViewProjection(const ViewPose& view, float aspect, Vec3 lightDirection, int mapTexels,
                          float shadowDistance) {
    // The level's ground lies between the bottom of a grave and the tops of trees and
    // buildings; what the view sees of that slab is what can receive a shadow.
    constexpr float kLowest = -6, kHighest = 12;
    // Casters stand up to this far towards the light from what they shade.
    constexpr float kCasterReach = 60;
    const Vec2 size(std::max(aspect, 1e-3f) * 1000, 1000);
    const Vec3 d = glm::normalize(lightDirection);
    const Vec3 up = std::abs(d.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const Mat4 lightRot = glm::lookAt(Vec3(0), d, up);
    Vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
    // Rays over the whole screen, not its edges alone: the shadow distance cuts the view with a
    // sphere, whose farthest points may lie inside the screen.
    constexpr int kRays = 8;
    for (int i = 0; i <= kRays; ++i)
        for (int j = 0; j <= kRays; ++j) {
            const Vec3 dir =
                ScreenPointToDirection(view, size, Vec2(size.x * i / kRays, size.y * j / kRays));
            for (float y : {kLowest, kHighest}) {
                float t = shadowDistance;
                if (dir.y < -1e-4f && view.position.y > y)
                    t = std::min(t, (y - view.position.y) / dir.y);
                else if (view.position.y <= y)
                    t = view.nearClip;
                const Vec3 p = Vec3(lightRot * Vec4(view.position + dir * t, 1));
                lo = glm::min(lo, p);
                hi = glm::max(hi, p);
            }
        }
    const float side = std::max(hi.x - lo.x, hi.y - lo.y) + 2;
    const float texel = side / static_cast<float>(std::max(mapTexels, 1));
    const float cx = std::round((lo.x + hi.x) * 0.5f / texel) * texel;
    const float cy = std::round((lo.y + hi.y) * 0.5f / texel) * texel;
    // Eye space looks down -z: the nearest plane is the highest z, pushed towards the light.
    const Mat4 proj = glm::ortho(cx - side / 2, cx + side / 2, cy - side / 2, cy + side / 2,
                                 -(hi.z + kCasterReach), -(lo.z - 1));
    return proj * lightRot;
}

}  // namespace tw
