// A box collider: `size` edge lengths around `center`, in the object's local space.
#pragma once

#include "platform/physics/Collider.h"
#include "platform/scene/Reflect.h"

namespace tw {

class BoxCollider : public Collider {
public:
    /// Edge lengths in local units (the object's scale applies).
    Vec3 size{1};

    ColliderGeometry geometry() const override;
    std::string_view TypeName() const override { return "BoxCollider"; }
    static void Reflect(TypeBuilder<BoxCollider>& t);
};

}  // namespace tw
