// What a collision notice tells the component that receives it. Transient: valid during the
// OnCollisionEnter/OnCollisionExit call only; do not keep a pointer to it or into it.
#pragma once

#include <vector>

#include "platform/core/Math.h"

namespace tw {

class Collider;
class GameObject;
class Rigidbody;

struct ContactPoint {
    /// World position of the contact (midway between the two surfaces).
    Vec3 point{0};
    /// Unit normal pointing from the other collider towards the receiving one.
    Vec3 normal{0};
    /// Signed distance between the surfaces; negative while they overlap.
    float separation = 0;
};

struct Collision {
    /// The other collider of the pair.
    Collider* collider = nullptr;
    /// The body the other collider moves with; null for a static collider.
    Rigidbody* rigidbody = nullptr;
    /// The receiving body's velocity minus the other's, in m/s, as they met (before the step
    /// resolved the contact); on exit, as they are at that moment.
    Vec3 relativeVelocity{0};
    /// The touching points of the step that reported the contact; empty on exit.
    std::vector<ContactPoint> contacts;

    /// The other collider's object.
    GameObject& gameObject() const;
};

}  // namespace tw
