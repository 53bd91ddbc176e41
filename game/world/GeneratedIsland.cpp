/*
 * Fills a grid row by row with template tiles, drawing gaps, open tiles, sunken ground and holes
 * from one seeded number sequence. The order of the draws is part of the result: adding or moving
 * one changes every later tile of a seed.
 */
#include "game/world/GeneratedIsland.h"

#include <cmath>
#include <string>

#include "game/world/PlatformController.h"
#include "game/world/PlatformsController.h"
#include "game/world/UnlockablePlatformController.h"
#include "platform/scene/Assets.h"

namespace tw {

namespace {
// A fixed generator, so an island of a seed is the same on every machine.
struct Lcg {
    uint64_t s;
    float Next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        // Takes 24 bits and divides by 2^24, so the result is at least 0 and below 1.
        return static_cast<float>((s >> 40) & 0xFFFFFF) / 16777216.0f;
    }
};
}  // namespace

Result<GameObject*> BuildIsland(World& world, const IslandLayout& layout, bool probeEveryTile) {
    auto t = world.assets().LoadTemplate("templates/world/Land");
    if (!t)
        return Error{t.error()};
    GameObject& root = world.CreateObject("Island");
    root.AddComponent<PlatformsController>().probeEveryTile = probeEveryTile;
    Lcg rng{layout.seed};
    // Widens the grid to make up for gaps: 100 tiles at a gap share of 0.1 give sqrt(111.1) =
    // 10.54, so 11 columns. The share must stay below 1.
    const int side = static_cast<int>(
        std::ceil(std::sqrt(static_cast<float>(layout.tiles) / (1.0f - layout.gapShare))));
    int placed = 0;
    for (int cell = 0; placed < layout.tiles; ++cell) {
        if (rng.Next() < layout.gapShare)
            continue;
        const int x = cell % side, z = cell / side;
        GameObject& tile = world.Instantiate(
            *t.value(),
            Vec3(layout.spacing * static_cast<float>(x), 0, layout.spacing * static_cast<float>(z)),
            Identity(), &root);
        tile.name = "Land_" + std::to_string(placed);
        auto* u = tile.GetComponent<UnlockablePlatformController>();
        u->unlockKey = tile.name;
        u->index = placed;
        u->autoUnlock = rng.Next() < layout.openShare;
        // The sunken draw is made only for closed tiles, so open ones use up one number less.
        if (!u->autoUnlock && rng.Next() < layout.sunkenShare && tile.childCount() > 0)
            for (const auto& model : tile.GetChild(0).children())
                model->SetActive(false);
        auto* p = tile.GetComponent<PlatformController>();
        if (rng.Next() < layout.holeShare) {
            p->isHole = true;
            p->GraveRotation = 90.0f * static_cast<float>(placed % 4);
        }
        ++placed;
    }
    return &root;
}

}  // namespace tw
