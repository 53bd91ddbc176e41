// Tile registry on the common ancestor of the island's tiles: resolves every unlockable
// once when the scene starts, holds the length of every neighbour probe, and sets the
// corner grass where four tiles meet.
#pragma once

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/core/Component.h"
#include "platform/physics/Bounds.h"
#include "platform/scene/Reflect.h"

namespace tw {

class PlatformController;
class UnlockableController;

class PlatformsController : public Component {
public:
    // --- Level data ---------------------------------------------------------------------
    /// Hide the key labels of the unlockables at edit time.
    bool disablePlatformNames = true;
    /// Length of every neighbour probe of the tiles, bridges and unlockables.
    float raycastSize = 15;

    // --- Run time -----------------------------------------------------------------------
    /// Every active tile below the registry, in hierarchy order.
    std::vector<PlatformController*> sortedPlatforms;
    /// Every active unlockable below the registry, in hierarchy order.
    std::vector<UnlockableController*> unlockableControllers;
    /// Re-probe every tile on each SetGrass, as the plain algorithm does (benchmarks and
    /// the tests that check the incremental one against it).
    bool probeEveryTile = false;

    /// Corner grass and hole turn of every tile that shows a model. Only the tiles whose
    /// neighbourhood changed since the last call are probed again; the result is the same
    /// as re-probing every tile.
    void SetGrass();
    /// The grass of every tile that shows a model, probed anew (the reference the
    /// incremental SetGrass is checked against).
    void SetGrassAll();
    /// Marks `tile` and the tiles whose corner box can reach its colliders for the next
    /// SetGrass; called before and after a tile changes its model.
    void MarkGrassDirty(PlatformController& tile);
    /// Corner boxes swept since the scene started (the cost of the grass, for benchmarks).
    size_t grassProbes() const { return probes_; }
    /// True while the scene's start resolves the unlockables one by one: the tiles and
    /// bridges then leave their neighbours' refresh, and the grass, to one pass at its end.
    bool resolving() const { return resolving_; }

    static void Reflect(TypeBuilder<PlatformsController>& t);

protected:
    /// The scene start: after every Awake of the scene, so the tiles' listeners exist.
    void Start() override;

private:
    void SetGrassOf(PlatformController& tile);
    void BuildGrassIndex();
    // What a neighbour's opening does to each tile and bridge, once for each.
    void RefreshEveryNeighbour();

    // Corner boxes of the tiles, bucketed by the grid cells they cover, so a change is
    // matched against the few tiles near it instead of every tile.
    struct Cell {
        int x, z;
        bool operator==(const Cell&) const = default;
    };
    struct CellHash {
        size_t operator()(const Cell& c) const {
            return std::hash<int64_t>()((static_cast<int64_t>(c.x) << 32) ^
                                        static_cast<uint32_t>(c.z));
        }
    };
    std::vector<Bounds> corner_;  // per entry of sortedPlatforms
    std::unordered_map<Cell, std::vector<size_t>, CellHash> cells_;
    std::unordered_map<const PlatformController*, size_t> indexOf_;
    std::vector<char> dirty_;
    std::vector<size_t> dirtyList_;
    bool allDirty_ = true;
    bool resolving_ = false;
    size_t probes_ = 0;
};

}  // namespace tw
