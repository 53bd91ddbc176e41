// Islands of land tiles made in code, for measuring and checking the tile rules on islands
// far larger than any level: a near-square grid of the level data's tile template with some
// cells left empty, some tiles opened at start and some carrying a hole.
#pragma once

#include <cstdint>

#include "platform/core/World.h"

namespace tw {

struct IslandLayout {
    int tiles = 100;
    uint64_t seed = 1;
    /// Share of tiles opened at start (autoUnlock), of empty grid cells, and of holes.
    float openShare = 0.5f;
    float gapShare = 0.1f;
    float holeShare = 0.1f;
    /// Share of the closed tiles whose ground is not there until they open (every model
    /// hidden), so opening them changes what their neighbours' corner boxes meet.
    float sunkenShare = 0.3f;
    /// Tile spacing of the template, world units.
    float spacing = 18;
};

/// Builds the island under a new root object carrying the tile registry, its tiles keyed
/// "Land_<i>". The registry resolves them at the next frame. Fails with the template's
/// message when "templates/world/Land" does not load.
Result<GameObject*> BuildIsland(World& world, const IslandLayout& layout, bool probeEveryTile);

}  // namespace tw
