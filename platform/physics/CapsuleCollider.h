// A capsule collider: a cylinder with round caps along one local axis. `height` is the whole
// length, caps included; a height below twice the radius gives a sphere.
#pragma once

#include "platform/physics/Collider.h"
#include "platform/scene/Reflect.h"

namespace tw {

class CapsuleCollider : public Collider {
    float radius_ = 0.5f;
    float height_ = 2;
    int direction_ = 1;

public:
    /// Cap radius in local units (scaled by the larger of the two cross axes of the scale).
    const float& radius = radius_;
    /// Whole length along the axis in local units, caps included.
    const float& height = height_;
    /// Axis of the capsule: 0 = x, 1 = y, 2 = z.
    const int& direction = direction_;
    void SetRadius(float value);
    void SetHeight(float value);
    void SetDirection(int value);

    ColliderGeometry geometry() const override;
    std::string_view TypeName() const override { return "CapsuleCollider"; }
    static void Reflect(TypeBuilder<CapsuleCollider>& t);
};

}  // namespace tw
