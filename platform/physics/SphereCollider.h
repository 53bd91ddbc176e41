// A sphere collider around `center`; the largest axis of the object's scale scales the radius.
#pragma once

#include "platform/physics/Collider.h"
#include "platform/scene/Reflect.h"

namespace tw {

class SphereCollider : public Collider {
public:
    /// Radius in local units.
    float radius = 0.5f;

    ColliderGeometry geometry() const override;
    std::string_view TypeName() const override { return "SphereCollider"; }
    static void Reflect(TypeBuilder<SphereCollider>& t);
};

}  // namespace tw
