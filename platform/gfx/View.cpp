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

Frustum::Frustum(const Mat4& m) {
    const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    const Vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (int i = 0; i < 6; ++i)
        planes[i] = raw[i] / glm::length(Vec3(raw[i]));
}

bool Frustum::SphereOutside(Vec3 c, float r) const {
    for (const Vec4& p : planes)
        if (glm::dot(Vec3(p), c) + p.w < -r)
            return true;
    return false;
}

bool ShadowArea::Contains(const ShadowArea& o) const {
    const Vec2 d = glm::abs(o.centre - centre);
    const float room = (side - o.side) * 0.5f;
    return d.x <= room && d.y <= room && o.nearZ <= nearZ && o.farZ >= farZ;
}

Mat4 LightRotation(Vec3 lightDirection) {
    const Vec3 d = glm::normalize(lightDirection);
    const Vec3 up = std::abs(d.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    return glm::lookAt(Vec3(0), d, up);
}

ShadowArea VisibleShadowArea(const ViewPose& view, float aspect, Vec3 lightDirection,
                             float shadowDistance) {
    // The level's ground lies between the bottom of a grave and the tops of trees and
    // buildings; what the view sees of that slab is what can receive a shadow.
    constexpr float kLowest = -6, kHighest = 12;
    // Casters stand up to this far towards the light from what they shade.
    constexpr float kCasterReach = 60;
    const Vec2 size(std::max(aspect, 1e-3f) * 1000, 1000);
    const Mat4 lightRot = LightRotation(lightDirection);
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
    ShadowArea a;
    a.side = std::max(hi.x - lo.x, hi.y - lo.y) + 2;
    a.centre = (Vec2(lo) + Vec2(hi)) * 0.5f;
    a.nearZ = hi.z + kCasterReach;
    a.farZ = lo.z - 1;
    return a;
}

Mat4 ShadowAreaViewProjection(const ShadowArea& a, Vec3 lightDirection) {
    // Eye space looks down -z: the nearest plane is the highest z.
    const float h = a.side / 2;
    const Mat4 proj = glm::ortho(a.centre.x - h, a.centre.x + h, a.centre.y - h, a.centre.y + h,
                                 -a.nearZ, -a.farZ);
    return proj * LightRotation(lightDirection);
}

namespace {

Vec2 SnapToTexels(Vec2 centre, float side, int mapTexels) {
    const float texel = side / static_cast<float>(std::max(mapTexels, 1));
    return glm::round(centre / texel) * texel;
}

}  // namespace

Mat4 ShadowViewProjection(const ViewPose& view, float aspect, Vec3 lightDirection, int mapTexels,
                          float shadowDistance) {
    ShadowArea a = VisibleShadowArea(view, aspect, lightDirection, shadowDistance);
    a.centre = SnapToTexels(a.centre, a.side, mapTexels);
    return ShadowAreaViewProjection(a, lightDirection);
}

int ShadowMapTexels(int screenWidth, int screenHeight) {
    return std::clamp(std::max(screenWidth, screenHeight) * 5 / 4, 512, 2048);
}

bool ShadowFit::Update(const ShadowArea& visible, int mapTexels) {
    if (valid_ && area_.Contains(visible) && visible.side >= area_.side * 0.5f)
        return false;
    const float room = visible.side * margin_;
    area_.side = visible.side + 2 * room;
    area_.centre = SnapToTexels(visible.centre, area_.side, mapTexels);
    area_.nearZ = visible.nearZ + room;
    area_.farZ = visible.farZ - room;
    valid_ = true;
    return true;
}

}  // namespace tw
