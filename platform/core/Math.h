// Vector and rotation helpers in the game's convention: left-handed, y up, +z forward.
// Euler angles are degrees applied z first, then x, then y. The quaternion arithmetic
// itself is the standard one; only the renderer converts to OpenGL's clip space.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace tw {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
/// Linear RGBA, each channel 0..1.
using Color = glm::vec4;

inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kRight{1, 0, 0};

inline Quat Identity() {
    return Quat(1, 0, 0, 0);
}

/// Rotation from Euler angles in degrees, applied z, then x, then y.
Quat Euler(Vec3 degrees);
inline Quat Euler(float x, float y, float z) {
    return Euler(Vec3(x, y, z));
}

/// Euler angles in degrees (each in [0, 360)) that Euler() maps back to `q`.
Vec3 EulerAngles(Quat q);

/// Rotation whose +z points along `forward` and whose +y is as close to `up` as possible.
/// A zero `forward` gives the identity.
Quat LookRotation(Vec3 forward, Vec3 up = kUp);

/// `v` scaled to length 1, or zero for a (near) zero vector.
Vec3 Normalized(Vec3 v);
Vec2 Normalized(Vec2 v);

/// Moves `current` towards `target` by at most `maxDelta`.
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta);

/// Angle between two rotations in degrees (0..180).
float Angle(Quat a, Quat b);

/// Wraps an angle in degrees into [-180, 180).
float WrapAngle(float degrees);

inline float Clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * t;
}

}  // namespace tw
