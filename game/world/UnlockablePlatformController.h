// The unlockable of a land tile or a bridge: besides what every unlockable does, a locked
// tile shows a purchase marker on the side the worker can reach it from, and every change
// of status refreshes the markers and the island's corner grass.
#pragma once

#include <cstdint>

#include "game/world/UnlockableController.h"

namespace tw {

class UnlockablePlatformController : public UnlockableController {
public:
    // --- Level data ---------------------------------------------------------------------
    /// Purchase markers for the front, back, left and right side; each may be none.
    Ref<GameObject> topBuy;
    Ref<GameObject> bottomBuy;
    Ref<GameObject> leftBuy;
    Ref<GameObject> rightBuy;

    /// Shows the one marker that faces open ground (back, front, left, right first).
    void SetModels();
    /// Open sides seen from `centerTransform` along its axes against `layers`.
    void GetPlatformNeigbours(int32_t& edge, bool& leftOpen, bool& rightOpen, bool& frontOpen,
                              bool& backOpen);
    /// Corner grass of the island, after this tile's status changed.
    void CornerSet();
    /// What a neighbour's opening does to this tile or bridge: a closed one turns its
    /// purchase marker, an open tile re-chooses its model, walls and road, and a bridge
    /// refits its colliders.
    void RefreshAsNeighbour();

    static void Reflect(TypeBuilder<UnlockablePlatformController>& t);

protected:
    void Awake() override;
};

}  // namespace tw
