// One hit of a ray, sphere or box query. Transient: the collider pointer is valid until the
// end of the frame at most; keep a Ref<Collider> to hold on to it longer.
#pragma once

#include "platform/core/Math.h"

namespace tw {

class Collider;
class GameObject;
class Rigidbody;

struct RaycastHit {
    Collider* collider = nullptr;
    /// World position where the cast touched the collider; (0, 0, 0) for a collider that
    /// already overlapped the start of a sphere or box cast.
    Vec3 point{0};
    /// Surface normal at the hit (unit length); for a start overlap, minus the cast direction.
    Vec3 normal{0};
    /// Distance travelled along the cast direction to the hit, in world units.
    float distance = 0;

    GameObject* gameObject() const;
    /// The body the collider moves with, or null for a static one.
    Rigidbody* rigidbody() const;
};

}  // namespace tw
