// A box collider: `size` edge lengths around `center`, in the object's local space.
#pragma once

#include "platform/physics/Collider.h"
#include "platform/scene/Reflect.h"

namespace tw {

class BoxCollider : public Collider {
    Vec3 size_{1};

public:
    /// Edge lengths in local units (the object's scale applies).
    const Vec3& size = size_;
    void SetSize(Vec3 value);

    ColliderGeometry geometry() const override;
    std::string_view TypeName() const override { return "BoxCollider"; }
    static void Reflect(TypeBuilder<BoxCollider>& t);
};

}  // namespace tw
