// A rigid body: makes its object (and the colliders on it and its children) move under
// gravity, forces and contacts, or, when kinematic, only where the game moves it. The
// physics world writes the body's pose back to the object's transform after every step;
// setting the transform directly teleports the body.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

namespace detail {
struct BodyProxy;
}

/// Axes a body may not move along or turn about (world axes). Flags combine with `|`.
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(uint32_t(a) | uint32_t(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(uint32_t(a) & uint32_t(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (uint32_t(set) & uint32_t(flags)) != 0;
}

/// Level data writes constraints as one name or a list of names:
/// "FreezeRotation" or ["FreezePositionY", "FreezeRotation"].
template <>
struct FieldCodec<RigidbodyConstraints> {
    static Status Read(const Json& j, RigidbodyConstraints& v, LoadContext& ctx);
};

/// How AddForce changes the velocity on the next physics step (dt = step time, m = mass).
enum class ForceMode : uint8_t {
    Force,           // newtons, continuous: dv = F dt / m
    Acceleration,    // m/s^2, continuous, ignores mass: dv = F dt
    Impulse,         // N s, at once: dv = F / m
    VelocityChange,  // m/s, at once, ignores mass: dv = F
};

class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    /// Kilograms; values below 1e-7 count as 1e-7.
    float mass = 1;
    /// Linear drag per second: each step velocity *= max(0, 1 - drag * dt).
    float drag = 0;
    /// The same rule for the angular velocity.
    float angularDrag = 0.05f;
    bool useGravity = true;
    /// A kinematic body ignores forces and gravity and moves only by MovePosition,
    /// MoveRotation or its transform; it still pushes dynamic bodies and fires triggers.
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    /// Linear velocity in m/s (after the last step, or as last set).
    Vec3 velocity() const;
    /// Takes effect at once; frozen axes stay zero. Ignored by kinematic bodies.
    void SetVelocity(Vec3 v);
    /// Angular velocity in radians per second about world axes.
    Vec3 angularVelocity() const;
    void SetAngularVelocity(Vec3 w);

    /// The body's pose: its object's world position and rotation.
    Vec3 position() const;
    Quat rotation() const;

    /// Queues a push for the next physics step; ignored by kinematic bodies. Continuous forces
    /// last for that one step only.
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    /// Moves the body to `p` (world) on the next step. A kinematic body sweeps there, so it
    /// pushes what lies in its way and touches the triggers it reaches; a dynamic body is
    /// placed there keeping its velocity.
    void MovePosition(Vec3 p);
    /// Turns the body to `q` (world) on the next step, as MovePosition does.
    void MoveRotation(Quat q);

    std::string_view TypeName() const override { return "Rigidbody"; }
    static void Reflect(TypeBuilder<Rigidbody>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Physics;
    detail::BodyProxy* proxy_ = nullptr;
    // Velocities while no body exists (before the first step, or while disabled).
    Vec3 velocity_{0};
    Vec3 angularVelocity_{0};
    // Pushes queued for the next step.
    Vec3 pendingForce_{0};           // newtons
    Vec3 pendingVelocityChange_{0};  // m/s
    std::optional<Vec3> pendingPosition_;
    std::optional<Quat> pendingRotation_;
};

}  // namespace tw
