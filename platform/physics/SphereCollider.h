// A sphere collider around `center`; the largest axis of the object's scale scales the radius.
#pragma once

#include "platform/physics/Collider.h"
#include "platform/scene/Reflect.h"

namespace tw {

class SphereCollider : public Collider {
    float radius_ = 0.5f;

public:
    /// Radius in local units.
    const float& radius = radius_;
    void SetRadius(float value);

    ColliderGeometry geometry() const override;
    std::string_view TypeName() const override { return "SphereCollider"; }
    static void Reflect(TypeBuilder<SphereCollider>& t);
};

}  // namespace tw
