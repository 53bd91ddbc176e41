/*
 * Converts between Euler angles in degrees, quaternions and directions, and steps or wraps values.
 * Euler and EulerAngles share one axis order and must change together. No state is kept, and
 * near-zero vector lengths get a fixed result instead of a division.
 */
#include "platform/core/Math.h"

#include <cmath>

namespace tw {

Quat Euler(Vec3 d) {
    const Vec3 r = glm::radians(d);
    const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
    const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
    const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    // The rightmost factor acts first: z, then x, then y.
    return qy * qx * qz;
}

static float Wrap360(float deg) {
    float w = std::fmod(deg, 360.0f);
    if (w < 0)
        w += 360.0f;
    // Snaps rounding noise, so a tiny negative angle reads as 0 and not as almost 360.
    if (w >= 360.0f - 1e-4f)
        w = 0;
    return w;
}

Vec3 EulerAngles(Quat q) {
    // R = Ry * Rx * Rz; glm matrices are column-major, m[col][row].
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    const float r12 = m[2][1];
    float x, y, z;
    const float sx = -r12;
    if (std::abs(sx) < 0.99999f) {
        x = std::asin(std::fmax(-1.0f, std::fmin(1.0f, sx)));
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: z and y turn about the same axis; put it all in y.
        x = sx > 0 ? glm::half_pi<float>() : -glm::half_pi<float>();
        z = 0;
        // With z at 0 the first column is (cos y, 0, -sin y), which gives y directly.
        y = std::atan2(-m[0][2], m[0][0]);
    }
    return {Wrap360(glm::degrees(x)), Wrap360(glm::degrees(y)), Wrap360(glm::degrees(z))};
}

Quat LookRotation(Vec3 forward, Vec3 up) {
    const float len = glm::length(forward);
    if (len < 1e-6f)
        return Identity();
    const Vec3 f = forward / len;
    Vec3 r = glm::cross(up, f);
    if (glm::length(r) < 1e-6f) {
        // Forward parallel to up: pick any right axis perpendicular to forward.
        r = glm::cross(std::abs(f.x) < 0.9f ? kRight : kForward, f);
    }
    r = glm::normalize(r);
    const Vec3 u = glm::cross(f, r);
    glm::mat3 m;
    m[0] = r;
    m[1] = u;
    m[2] = f;
    return glm::normalize(glm::quat_cast(m));
}

Vec3 Normalized(Vec3 v) {
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec3(0);
}

Vec2 Normalized(Vec2 v) {
    const float len = glm::length(v);
    return len > 1e-5f ? v / len : Vec2(0);
}

Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    const Vec3 d = target - current;
    const float len = glm::length(d);
    if (len <= maxDelta || len < 1e-9f)
        return target;
    return current + d / len * maxDelta;
}

float Angle(Quat a, Quat b) {
    // q and -q are the same rotation, hence the abs; the cap keeps acos within its domain.
    const float d = std::fmin(std::abs(glm::dot(glm::normalize(a), glm::normalize(b))), 1.0f);
    return glm::degrees(2.0f * std::acos(d));
}

float WrapAngle(float degrees) {
    // fmod keeps the sign: -190 becomes -10, then 350, and returns 170. Results lie in [-180,
    // 180).
    float w = std::fmod(degrees + 180.0f, 360.0f);
    if (w < 0)
        w += 360.0f;
    return w - 180.0f;
}

}  // namespace tw
