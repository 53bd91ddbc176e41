// Corner grass: shown where a tile's corner box meets three other tiles, and the linear
// SetGrass against the plain one that probes every tile on every call, over generated
// islands through the start-up resolution and a run of unlocks.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/world/GeneratedIsland.h"
#include "tests/game/world/TileFixture.h"

namespace tw::test {
namespace {

using Status = UnlockableController::Status;

// The registry's list is filled by hand in these tests, so a tile takes part in the grass pass
// only once the test has put it into sortedPlatforms.
class GrassTest : public TileFixture {
protected:
    // Works in two passes, because SetPlatformCorners reads the neighbours' statuses: every status
    // has to be set before the first tile chooses its model. In a single loop the first tile would
    // still see the later ones in their old state.
    void Open(std::initializer_list<PlatformController*> tiles) {
        for (PlatformController* t : tiles)
            U(*t).status = Status::Unlocked;
        for (PlatformController* t : tiles)
            t->SetPlatformCorners();
    }
};

TEST_F(GrassTest, CornerGrassNeedsThreeOtherDistinctTiles) {
    auto& registry = island->AddComponent<PlatformsController>();
    PlatformController& tile = AddTile(1, 0);
    PlatformController& left = AddTile(0, 0);
    PlatformController& front = AddTile(1, 1);
    PlatformController& frontLeft = AddTile(0, 1);
    // The tile at (1,0) shares one corner with (0,0), (1,1) and (0,1), so three others meet there.
    // The tile at (0,0) would need tiles at x = -1, and there are none.
    Open({&tile, &left, &front, &frontLeft});
    registry.sortedPlatforms = {&tile, &left, &front, &frontLeft};
    registry.SetGrassAll();
    EXPECT_TRUE(tile.Grass->activeSelf()) << "left, front and front-left meet the corner";
    EXPECT_FALSE(left.Grass->activeSelf()) << "nothing beyond the island's left edge";

    world.Destroy(&frontLeft.gameObject());
    Frames(1);
    // The list holds plain pointers, so it is set again without the destroyed tile before the next
    // pass walks it.
    registry.sortedPlatforms = {&tile, &left, &front};
    registry.SetGrassAll();
    EXPECT_FALSE(tile.Grass->activeSelf()) << "two other tiles are not enough";
}

TEST_F(GrassTest, LockedTileIsSkippedAndKeepsItsGrass) {
    auto& registry = island->AddComponent<PlatformsController>();
    PlatformController& tile = AddTile(0, 0);
    U(tile).status = Status::Locked;
    tile.SetPlatformCorners();
    // Switched on by hand: a lone tile has no others at its corner, so a pass that failed to skip
    // it would turn the grass off and be noticed.
    tile.Grass->SetActive(true);
    registry.sortedPlatforms = {&tile};
    registry.SetGrassAll();
    EXPECT_TRUE(tile.Grass->activeSelf());
}

// The look of every tile that the grass pass decides: grass on or off and the hole's yaw.
std::vector<std::string> GrassLook(World& world) {
    std::vector<std::string> out;
    // The lists are compared entry by entry, so both worlds have to yield their tiles in the same
    // order. The name in each entry tells which tile differs.
    for (auto* tile : world.FindObjectsOfType<PlatformController>(true)) {
        std::string s = tile->gameObject().name + (tile->Grass->activeSelf() ? " grass" : " bare");
        // Whole degrees keep float noise out of the comparison: 45.0002 is written as 45. A tile
        // for which GetHole gives null has no yaw in its entry.
        if (GameObject* hole = tile->GetHole(tile->selectedModel.get()))
            s += " hole " + std::to_string(static_cast<int>(std::round(hole->eulerAngles().y)));
        out.push_back(s);
    }
    return out;
}

class GrassEquivalenceTest : public ::testing::TestWithParam<int> {
protected:
    // Members are destroyed in reverse order, so the world goes before the data folder it was
    // given. The registry belongs to the world and is only borrowed here. Each run has its own
    // folder, which keeps one world's stored data from the other.
    struct Run {
        TempFolder data;
        std::unique_ptr<World> world;
        PlatformsController* registry = nullptr;
    };
    // ASSERT_TRUE returns from the function it stands in, so this one must return void. If
    // building fails, registry stays null.
    static void Make(Run& r, int tiles, bool probeEveryTile) {
        WorldSettings s;
        s.assetRoot = TestAssetRoot();
        s.dataRoot = r.data.path();
        r.world = std::make_unique<World>(s);
        IslandLayout layout;
        layout.tiles = tiles;
        // The fixed seed gives both runs the same island, without which their looks could not be
        // compared.
        layout.seed = 7;
        auto root = BuildIsland(*r.world, layout, probeEveryTile);
        ASSERT_TRUE(root.ok()) << root.error();
        r.registry = root.value()->GetComponent<PlatformsController>();
    }
};

TEST_P(GrassEquivalenceTest, LinearSetGrassGivesThePlainResultsAtStartAndAfterEveryUnlock) {
    Run plain, linear;
    Make(plain, GetParam(), true);
    Make(linear, GetParam(), false);
    plain.world->Frame(1.0f / 60);
    linear.world->Frame(1.0f / 60);
    ASSERT_EQ(GrassLook(*plain.world), GrassLook(*linear.world)) << "after the start-up";
    int grassy = 0;
    for (const auto& s : GrassLook(*linear.world))
        grassy += s.find(" grass") != std::string::npos;
    // Two islands that are bare throughout would also compare equal, so some grass must show for
    // the match to mean anything.
    EXPECT_GT(grassy, 0) << "the island is big enough to show grass";

    // Open the locked tiles one by one, in a scattered order.
    const auto& a = plain.registry->unlockableControllers;
    const auto& b = linear.registry->unlockableControllers;
    // The loop uses one index for both lists, so a shorter second list would be read past its end.
    ASSERT_EQ(a.size(), b.size());
    int opened = 0;
    for (size_t k = 0; k < a.size(); ++k) {
        // 37 is prime, so every index comes up exactly once unless the size is a multiple of 37.
        // With 50 entries the order starts 0, 37, 24, 11, 48.
        const size_t i = (k * 37) % a.size();
        if (a[i]->status == Status::Unlocked)
            continue;
        a[i]->Unlock(false);
        b[i]->Unlock(false);
        ASSERT_EQ(GrassLook(*plain.world), GrassLook(*linear.world)) << "after opening " << i;
        ++opened;
    }
    // Entries that are already open are passed over, so this makes sure that the loop really
    // compared the islands after a fair number of unlocks.
    EXPECT_GT(opened, 10);
    // The counts cover the start-up as well as the unlocks. The linear run must stay below a
    // quarter of the plain one: 100 probes pass only if the plain run made more than 400.
    EXPECT_LT(linear.registry->grassProbes() * 4, plain.registry->grassProbes())
        << "the linear pass probes far fewer corners";
}

INSTANTIATE_TEST_SUITE_P(Islands, GrassEquivalenceTest, ::testing::Values(40, 80));

}  // namespace
}  // namespace tw::test
