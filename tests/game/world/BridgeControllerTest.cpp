// Bridges between two tiles: the end probes take away the tile walls they meet, and an end
// opens only where the bridge is paid for and the tile on that side is open, whatever the
// order in which the three open.
#include <gtest/gtest.h>

#include "game/world/BridgeController.h"
#include "tests/game/world/TileFixture.h"

namespace tw::test {
namespace {

using Status = UnlockableController::Status;

class BridgeTest : public TileFixture {
protected:
    void SetUp() override {
        island->AddComponent<PlatformsController>();
        left = &AddTile(0, 0);
        auto t = world.assets().LoadTemplate("templates/world/Bridge");
        ASSERT_TRUE(t.ok()) << t.error();
        GameObject& b = world.Instantiate(*t.value(), Vec3(kTileSpacing, 0, 0), Identity(), island);
        bridge = b.GetComponent<BridgeController>();
        bridgeLock = b.GetComponent<UnlockablePlatformController>();
        right = &AddTile(2, 0);
        Frames(1);  // every unlockable resolves: no save files, so all lock
        ASSERT_EQ(bridgeLock->status, Status::Locked);
    }
    // "up"/"bottom" closed ends, then "L"/"R" when the wall halves facing the bridge stand.
    std::string State() const {
        std::string s;
        s += bridge->upColliderCenter->activeSelf() ? "up-closed " : "up-open ";
        s += bridge->bottomColliderCenter->activeSelf() ? "bottom-closed" : "bottom-open";
        s += left->rightCollider1->activeSelf() || left->rightCollider2->activeSelf() ? " L-wall"
                                                                                      : "";
        s += right->leftCollider1->activeSelf() || right->leftCollider2->activeSelf() ? " R-wall"
                                                                                      : "";
        return s;
    }

    PlatformController* left = nullptr;
    PlatformController* right = nullptr;
    BridgeController* bridge = nullptr;
    UnlockablePlatformController* bridgeLock = nullptr;
};

TEST_F(BridgeTest, LockedBridgeBetweenOpenTilesTakesTheWallsAwayButStaysClosed) {
    U(*left).Unlock(false);
    U(*right).Unlock(false);
    EXPECT_EQ(Shown(*left), "All_Closed") << "a bridge is no open side of a tile";
    // The right tile rebuilt its walls after its refresh had swept them: a wall in front of
    // a locked bridge is no harm.
    EXPECT_EQ(State(), "up-closed bottom-closed R-wall");
    bridge->SetColliders();
    EXPECT_EQ(State(), "up-closed bottom-closed") << "walls go, the locked bridge stays shut";
    EXPECT_TRUE(left->topCollider1->activeSelf()) << "only the walls at the bridge's end go";
}

TEST_F(BridgeTest, OpenBridgeOpensOnlyTheEndOfTheOpenTile) {
    U(*left).Unlock(false);
    bridgeLock->Unlock(false);
    EXPECT_EQ(State(), "up-open bottom-closed") << "the locked tile's end stays shut";
    EXPECT_FALSE(right->leftCollider1->activeSelf()) << "its wall went all the same";
}

TEST_F(BridgeTest, EndsOpenWhicheverOpensLast) {
    bridgeLock->Unlock(false);
    EXPECT_EQ(State(), "up-closed bottom-closed");
    U(*right).Unlock(false);
    EXPECT_EQ(State(), "up-closed bottom-open") << "the tile's refresh reopens the bridge";
    U(*left).Unlock(false);
    EXPECT_EQ(State(), "up-open bottom-open");
}

TEST_F(BridgeTest, BridgePurchaseMarkerFacesTheOpenTile) {
    U(*right).Unlock(false);
    EXPECT_TRUE(bridge->gameObject().Find("Locked/RightBuy")->activeSelf());
    EXPECT_FALSE(bridge->gameObject().Find("Locked/LeftBuy")->activeSelf());
}

}  // namespace
}  // namespace tw::test
