// The shipped island's closed sides hold the worker: a finger held toward the sea, a locked
// tile, a bridge not yet paid for, the far end of a paid bridge whose next tile is locked, or
// a corner, with the jump key pressed all the while, leaves him on open ground. Solid things
// stay solid: he cannot walk into a machine's shed, through its sign post or through the post
// under a price tag.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"
#include "support/ScriptedPointer.h"
#include "tests/app/ShippedIsland.h"

namespace tw::test {
namespace {

constexpr Vec2 kPress{540, 960};

// Open ground as a box in x and z; the worker's centre must stay inside it.
struct Ground {
    float minX, maxX, minZ, maxZ;
};

struct EdgeCase {
    const char* name;
    // Unlockables opened before the walk, by key, in this order.
    std::vector<const char*> open;
    Vec3 start;
    // Screen direction of the drag: x right, y up (the worker walks along world x and z).
    Vec2 drag;
    Ground ground;
    // Where he must at least get to, to show the walk reached the edge (x or z, by `drag`).
    float reaches;
};

void PrintTo(const EdgeCase& c, std::ostream* os) {
    *os << c.name;
}

class IslandWalkTest : public ShippedIsland {
protected:
    void SetUp() override {
        ShippedIsland::SetUp();
        pointer = std::make_unique<ScriptedPointer>(*world);
    }

    // A player taps the guides away until he can walk; a queue shows its next guide a
    // moment after the last, so play counts as open once it stays open for 5 s.
    void WaitForPlay() {
        int open = 0;
        for (int i = 0; i < 120 * 60; ++i) {
            if (PlayerController::instance && PlayerController::instance->GatesOpen()) {
                if (++open >= 5 * 60)
                    return;
            } else {
                open = 0;
                if (i % 30 == 0)
                    pointer->Tap(kPress.x, kPress.y);
            }
            world->Frame(kFrame);
        }
        FAIL() << "play never opened";
    }

    // Opens `keys` as purchases would, then waits for play and puts the worker at `at`.
    void Prepare(const std::vector<const char*>& keys, Vec3 at) {
        world->Frame(kFrame);
        for (const char* key : keys)
            ASSERT_NO_FATAL_FAILURE(Open(key));
        ASSERT_NO_FATAL_FAILURE(WaitForPlay());
        ASSERT_NO_FATAL_FAILURE(PutWorker(at));
        world->Frame(kFrame);
    }

    std::unique_ptr<ScriptedPointer> pointer;
};

class IslandEdgesTest : public IslandWalkTest, public testing::WithParamInterface<EdgeCase> {};

TEST_P(IslandEdgesTest, AFingerHeldTowardAClosedSideLeavesTheWorkerOnOpenGround) {
    const EdgeCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Prepare(c.open, c.start));
    PlayerController& worker = *PlayerController::instance;

    // Full strength toward the edge for 8 s, jumping every third of a second.
    pointer->Down(kPress);
    world->Frame(kFrame);
    pointer->Move(kPress + glm::normalize(c.drag) * 150.0f);
    float furthest = -1e9f;
    const Vec2 along = glm::normalize(c.drag);
    for (int i = 0; i < 8 * 60; ++i) {
        if (i % 20 == 0)
            pointer->Press(Key::Space);
        world->Frame(kFrame);
        const Vec3 p = worker.transform().position();
        furthest = std::max(furthest, p.x * along.x + p.z * along.y);
        ASSERT_FALSE(worker.climbing) << "climbs the edge at " << i << " frames";
        ASSERT_TRUE(p.x >= c.ground.minX && p.x <= c.ground.maxX && p.z >= c.ground.minZ &&
                    p.z <= c.ground.maxZ)
            << "left open ground at (" << p.x << ", " << p.y << ", " << p.z << ") after " << i
            << " frames";
    }
    pointer->Up();
    EXPECT_GE(furthest, c.reaches) << "never reached the edge";
    EXPECT_GT(worker.transform().position().y, -0.2f) << "fell through the ground";
}

// The start tile Land_0 spans -9..9 in x and z: the sea at its back and left, locked tiles at
// its right and front. Land_12 (45..63, 9..27) meets Bridge_20 (63..81), whose far end meets
// the locked Land_21. The worker's capsule has a radius of 0.4.
constexpr Ground kStartTile{-8.9f, 8.9f, -8.9f, 8.9f};
INSTANTIATE_TEST_SUITE_P(
    Edges, IslandEdgesTest,
    testing::Values(
        EdgeCase{"SeaBehind", {}, {0, 0.05f, -6}, {0, -1}, kStartTile, 8.0f},
        EdgeCase{"SeaLeft", {}, {0, 0.05f, -6}, {-1, 0}, kStartTile, 8.0f},
        EdgeCase{"LockedTileRight", {}, {0, 0.05f, 0}, {1, 0}, kStartTile, 8.0f},
        EdgeCase{"LockedTileInFront", {}, {0, 0.05f, 0}, {0, 1}, kStartTile, 8.0f},
        EdgeCase{"CornerSeaAndSea", {}, {0, 0.05f, 0}, {-1, -1}, kStartTile, 11.0f},
        EdgeCase{"CornerSeaAndLockedTile", {}, {0, 0.05f, 0}, {1, -1}, kStartTile, 11.0f},
        EdgeCase{"CornerLockedTiles", {}, {0, 0.05f, 0}, {1, 1}, kStartTile, 11.0f},
        EdgeCase{"CornerLockedTileAndSea", {}, {0, 0.05f, 0}, {-1, 1}, kStartTile, 11.0f},
        EdgeCase{"BridgeNotPaidFor", {"Land_12"}, {58, 0.05f, 18}, {1, 0}, {45, 63, 9, 27}, 62},
        EdgeCase{"BesideABridgeNotPaidFor",
                 {"Land_12"},
                 {58, 0.05f, 23},
                 {1, 0},
                 {45, 63, 9, 27},
                 61.5f},
        EdgeCase{"PaidBridgeToALockedTile",
                 {"Land_12", "Bridge_20"},
                 {58, 0.05f, 18},
                 {1, 0},
                 {45, 81, 9, 27},
                 80},
        EdgeCase{"OverTheRailOfAPaidBridge",
                 {"Land_12", "Bridge_20"},
                 {72, 0.05f, 18},
                 {0, 1},
                 {63, 81, 15.5f, 20.5f},
                 19.5f}),
    [](const testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

// Each machine's shed and its sign post stop the worker where their models stand: the eaves
// of the roof he would otherwise walk under, and the post at the shed's front left corner,
// which he would walk through beside the shed. Positions are in the machine's own frame.
TEST_F(IslandWalkTest, MachinesAndTheirSignPostsAreSolid) {
    struct Case {
        const char* what;
        const char* tile;
        const char* machine;
        Vec3 start;
        Vec3 toward;
        // How far along `toward` (from the machine's origin) he may get at most.
        float stopsBefore;
    };
    const Case cases[] = {
        {"sawmill roof", "Land_6", "Building_7", {1, 0, -5}, {0, 0, 1}, -1.6f},
        {"sawmill sign post", "Land_6", "Building_7", {-4.5f, 0, -1.3f}, {1, 0, 0}, -2.3f},
        {"stonemason roof", "Land_15", "Building_16", {1, 0, -5}, {0, 0, 1}, -1.45f},
        {"stonemason sign post", "Land_15", "Building_16", {-4.5f, 0, -1.3f}, {1, 0, 0}, -2.3f},
        {"coffin workshop roof", "Land_28", "Building_29", {-0.5f, 0, -5}, {0, 0, 1}, -1.7f},
        {"coffin workshop sign post", "Land_28", "Building_29", {-6, 0, -1.3f}, {1, 0, 0}, -2.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        UnlockableController* machine = Unlockable(c.machine);
        ASSERT_NE(machine, nullptr);
        const GameObject& frame = machine->transform();
        const Vec3 start = frame.TransformPoint(c.start) + Vec3(0, 0.05f, 0);
        ASSERT_NO_FATAL_FAILURE(Prepare({c.tile, c.machine}, start));
        const Vec3 toward = frame.TransformDirection(c.toward);
        GameObject& worker = PlayerController::instance->transform();
        pointer->Down(kPress);
        world->Frame(kFrame);
        pointer->Move(kPress + glm::normalize(Vec2(toward.x, toward.z)) * 150.0f);
        float furthest = -1e9f;
        for (int i = 0; i < 4 * 60; ++i) {
            world->Frame(kFrame);
            furthest = std::max(furthest,
                                glm::dot(frame.InverseTransformPoint(worker.position()), c.toward));
        }
        pointer->Up();
        world->Frame(kFrame);
        EXPECT_LT(furthest, c.stopsBefore);
        EXPECT_GT(furthest, c.stopsBefore - 1.0f) << "never got there";
    }
}

// The post under a price tag stands behind its pad, where the worker walks past it to the
// pad or along the grass: he stops at it from either side instead of walking through.
TEST_F(IslandWalkTest, APriceTagPostIsSolid) {
    for (const float side : {-1.0f, 1.0f}) {
        SCOPED_TRACE(side < 0 ? "from the left" : "from the right");
        SetUp();
        ASSERT_NO_FATAL_FAILURE(Prepare({"Chest_1"}, {0, 0.05f, 0}));
        UnlockableController* tile = Unlockable("Land_2");
        ASSERT_NE(tile, nullptr);
        // The tile's pad on the start tile, out once the chest is open.
        const GameObject* post = nullptr;
        const std::function<void(const GameObject&)> find = [&](const GameObject& o) {
            if (o.name == "Post" && o.activeInHierarchy())
                post = &o;
            for (const auto& child : o.children())
                find(*child);
        };
        find(tile->transform());
        ASSERT_NE(post, nullptr) << "the tile's pad is not out";
        const Vec3 foot = post->position();
        ASSERT_NO_FATAL_FAILURE(PutWorker(foot + Vec3(2.5f * side, 0.05f, 0)));
        world->Frame(kFrame);
        GameObject& worker = PlayerController::instance->transform();
        pointer->Down(kPress);
        world->Frame(kFrame);
        pointer->Move(kPress + Vec2(-150.0f * side, 0));
        float closest = 1e9f;
        for (int i = 0; i < 3 * 60; ++i) {
            world->Frame(kFrame);
            closest = std::min(closest, (worker.position().x - foot.x) * side);
        }
        pointer->Up();
        world->Frame(kFrame);
        EXPECT_GT(closest, 0.2f) << "walked through the post";
        EXPECT_LT(closest, 1.0f) << "never got there";
    }
}

}  // namespace
}  // namespace tw::test
