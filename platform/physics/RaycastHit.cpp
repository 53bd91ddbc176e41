/*
 * Derives a hit's object and body from its collider; without a collider both are null.
 */
#include "platform/physics/RaycastHit.h"

#include "platform/physics/Collider.h"

namespace tw {

GameObject* RaycastHit::gameObject() const {
    return collider ? &collider->gameObject() : nullptr;
}

Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

}  // namespace tw
