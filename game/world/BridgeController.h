// Bridge between two land tiles: blocking colliders across both ends, which open where the
// bridge is paid for and the tile on that side is open too, and end probes that take away
// the wall colliders of the tiles the bridge touches so the worker can walk across.
#pragma once

#include "platform/core/Component.h"
#include "platform/core/Ref.h"
#include "platform/scene/Reflect.h"

namespace tw {

class BridgeController : public Component {
public:
    // --- Level data ---------------------------------------------------------------------
    /// Probe point at the up end (toward the bridge's left), one side; its height is the
    /// height of the end rays.
    Ref<GameObject> upCollider1;
    /// Probe point at the up end, other side.
    Ref<GameObject> upCollider2;
    /// Probe points at the bottom end (toward the bridge's right).
    Ref<GameObject> bottomCollider1;
    Ref<GameObject> bottomCollider2;
    /// Collider objects closing the up and the bottom end.
    Ref<GameObject> upColliderCenter;
    Ref<GameObject> bottomColliderCenter;

    /// Opens the ends of a paid bridge whose tile on that side is open, and removes every
    /// tile wall the end sweeps meet (also while the bridge is locked).
    void SetColliders();

    static void Reflect(TypeBuilder<BridgeController>& t);

protected:
    void OnEnable() override;
};

}  // namespace tw
