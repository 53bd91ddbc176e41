// A capsule collider: a cylinder with round caps along one local axis. `height` is the whole
// length, caps included; a height below twice the radius gives a sphere.
#pragma once

#include "platform/physics/Collider.h"
#include "platform/scene/Reflect.h"

namespace tw {

class CapsuleCollider : public Collider {
public:
    /// Cap radius in local units (scaled by the larger of the two cross axes of the scale).
    float radius = 0.5f;
    /// Whole length along the axis in local units, caps included.
    float height = 2;
    /// Axis of the capsule: 0 = x, 1 = y, 2 = z.
    int direction = 1;

    ColliderGeometry geometry() const override;
    std::string_view TypeName() const override { return "CapsuleCollider"; }
    static void Reflect(TypeBuilder<CapsuleCollider>& t);
};

}  // namespace tw
