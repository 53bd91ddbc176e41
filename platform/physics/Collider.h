// Base of the box, sphere and capsule colliders. A collider takes part in the physics world
// while it is enabled and its object active; it is static unless its object or an ancestor
// carries an enabled Rigidbody, in which case it moves with that body. The object's scale
// applies to the shape.
#pragma once

#include <cstdint>

#include "platform/core/Component.h"
#include "platform/physics/Bounds.h"

namespace tw {

class Rigidbody;
namespace detail {
struct ColliderProxy;
}

/// The shape of a collider in its object's local space, before the object's scale.
struct ColliderGeometry {
    enum class Kind : uint8_t { Box, Sphere, Capsule };
    Kind kind = Kind::Box;
    Vec3 center{0};
    Vec3 size{1};       // box: edge lengths
    float radius = 0;   // sphere and capsule
    float height = 0;   // capsule: total length along its axis, caps included
    int direction = 1;  // capsule axis: 0 = x, 1 = y, 2 = z
    bool operator==(const ColliderGeometry&) const = default;
};

class Collider : public Component {
protected:
    // Read as fields and written through the setters, which tell the physics world.
    bool isTrigger_ = false;
    Vec3 center_{0};
    /// A field of the shape changed: the physics world rebuilds it at its next look.
    void ShapeChanged();

public:
    ~Collider() override;

    /// A trigger reports overlaps (OnTriggerEnter/Stay/Exit) and never pushes.
    const bool& isTrigger = isTrigger_;
    void SetIsTrigger(bool value);

    /// Shape centre in the object's local space.
    const Vec3& center = center_;
    void SetCenter(Vec3 value);

    /// The world-space box around the shape at the object's current pose (computed from the
    /// transform, so it is current even between physics steps).
    Bounds bounds() const;
    /// The body this collider moves with: the first enabled Rigidbody on its object or an
    /// ancestor; null for a static collider.
    Rigidbody* attachedRigidbody() const;

    /// The shape as the physics world builds it.
    virtual ColliderGeometry geometry() const = 0;

    /// Order of creation, unique within the process; ties in query results break on it.
    uint64_t serial() const { return serial_; }

protected:
    Collider();
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class Physics;
    detail::ColliderProxy* proxy_ = nullptr;
    uint64_t serial_;
};

}  // namespace tw
