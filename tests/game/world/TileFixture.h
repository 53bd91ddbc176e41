// Islands of land tiles built in code from the tile template of the test assets, for the
// tile, road, bridge and layout tests. Tiles are 18 units apart, as in the game's scenes.
#pragma once

#include <string>
#include <vector>

#include "game/world/PlatformController.h"
#include "game/world/PlatformsController.h"
#include "game/world/UnlockablePlatformController.h"
#include "platform/scene/Assets.h"
#include "support/SceneFixture.h"

namespace tw::test {

inline constexpr float kTileSpacing = 18;

class TileFixture : public SceneFixture {
protected:
    /// A tile at grid cell (x, z) under `parent` (the island root when none).
    PlatformController& AddTile(int x, int z, GameObject* parent = nullptr) {
        auto t = world.assets().LoadTemplate("templates/world/Land");
        EXPECT_TRUE(t.ok()) << t.error();
        GameObject& o = world.Instantiate(
            *t.value(),
            Vec3(kTileSpacing * static_cast<float>(x), 0, kTileSpacing * static_cast<float>(z)),
            Identity(), parent ? parent : island);
        o.name = "Tile_" + std::to_string(x) + "_" + std::to_string(z);
        o.GetComponent<UnlockablePlatformController>()->unlockKey = o.name;
        return *o.GetComponent<PlatformController>();
    }
    static UnlockablePlatformController& U(PlatformController& tile) {
        return *tile.gameObject().GetComponent<UnlockablePlatformController>();
    }
    /// Name of the model object the tile shows, or "none".
    static std::string Shown(const PlatformController& tile) {
        return tile.selectedModel ? tile.selectedModel->name : "none";
    }
    /// The closed sides whose walls are up, as "F", "B", "L", "R" in that order.
    static std::string Walls(const PlatformController& tile) {
        std::string s;
        auto up = [](const Ref<GameObject>& a, const Ref<GameObject>& b) {
            return a->activeSelf() && b->activeSelf();
        };
        if (up(tile.topCollider1, tile.topCollider2))
            s += "F";
        if (up(tile.downCollider1, tile.downCollider2))
            s += "B";
        if (up(tile.leftCollider1, tile.leftCollider2))
            s += "L";
        if (up(tile.rightCollider1, tile.rightCollider2))
            s += "R";
        return s;
    }

    GameObject* island = &world.CreateObject("Island");
};

}  // namespace tw::test
