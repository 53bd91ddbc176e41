// Land tiles: the model, rotation and walls a tile picks from its open neighbours, the hole
// switches, what counts as open in the game and at edit time, and the purchase markers.
#include <gtest/gtest.h>

#include <cmath>

#include "game/world/EditTime.h"
#include "platform/core/Layers.h"
#include "platform/gfx/DebugPanel.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/physics/BoxCollider.h"
#include "tests/game/world/TileFixture.h"

namespace tw::test {
namespace {

using Status = UnlockableController::Status;

// One row of expectations. The letters in open may stand in any order, since each side is searched
// for in the string. Together, open and walls name each of the four sides once: a side is either
// open or walled.
struct TableCase {
    const char* open;  // open sides among "LRFB"
    const char* model;
    float yaw;
    // Compared as a whole string with what Walls returns, so the letters must keep the order F, B,
    // L, R.
    const char* walls;
};

// Every row of the tile's model table: open sides to model, yaw and the walls left up.
const TableCase kTable[] = {
    {"", "All_Closed", 0, "FBLR"},         {"B", "Closed3", 0, "FLR"},
    {"F", "Closed3", 180, "BLR"},          {"L", "Closed3", 90, "FBR"},
    {"R", "Closed3", 270, "FBL"},          {"LR", "Closed2_Discrete", 0, "FB"},
    {"FB", "Closed2_Discrete", 270, "LR"}, {"LF", "Closed2", 0, "BR"},
    {"LB", "Closed2", 270, "FR"},          {"RF", "Closed2", 90, "BL"},
    {"RB", "Closed2", 180, "FL"},          {"LRB", "Closed1", 0, "F"},
    {"LRF", "Closed1", 180, "B"},          {"RFB", "Closed1", 270, "L"},
    {"LFB", "Closed1", 90, "R"},           {"LRFB", "All_Open", 0, ""},
};

class TileTableTest : public TileFixture, public ::testing::WithParamInterface<TableCase> {};

// Makes angles fit for an exact comparison: 89.99998 becomes 90, and 359.7 rounds to 360 and is
// folded back to 0, the way the table writes it.
float Yaw(const GameObject& o) {
    float y = std::round(o.localEulerAngles().y);
    return y >= 360 ? y - 360 : y;
}

TEST_P(TileTableTest, OpenNeighboursChooseModelYawAndWalls) {
    const TableCase& c = GetParam();
    PlatformController& centre = AddTile(0, 0);
    struct Side {
        char name;
        int x, z;
    };
    // Every side has a neighbour; only the open ones are unlocked.
    for (Side s : {Side{'L', -1, 0}, Side{'R', 1, 0}, Side{'F', 0, 1}, Side{'B', 0, -1}}) {
        PlatformController& n = AddTile(s.x, s.z);
        // A closed side has a locked tile, not a gap, so the rows test that the status decides and
        // not merely whether a tile is there.
        U(n).status = std::string(c.open).find(s.name) != std::string::npos ? Status::Unlocked
                                                                            : Status::Locked;
    }
    // The centre must be open itself, as a locked tile chooses no model while playing. Its
    // neighbours have their statuses by now, which the next call reads.
    U(centre).status = Status::Unlocked;
    centre.SetPlatformCorners();

    // Stops the test here if no model was chosen, because the lines below dereference it.
    ASSERT_TRUE(centre.selectedModel);
    EXPECT_EQ(Shown(centre), c.model);
    EXPECT_EQ(Yaw(*centre.selectedModel), c.yaw);
    EXPECT_EQ(Walls(centre), c.walls);
    EXPECT_TRUE(centre.selectedModel->activeSelf());
    int shown = 0;
    // Goes through the switches of all the models, so one left on beside the chosen model is
    // caught as well.
    for (const auto& m : centre.gameObject().GetChild(0).children())
        shown += m->activeSelf();
    EXPECT_EQ(shown, 1) << "exactly one model shows";
}

INSTANTIATE_TEST_SUITE_P(ModelTable, TileTableTest, ::testing::ValuesIn(kTable),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and each must be unique. The row without open sides becomes
                             // OpenNone, and the row LR becomes OpenLR.
                             return std::string("Open") +
                                    (*info.param.open ? info.param.open : "None");
                         });

class TileTest : public TileFixture {};

TEST_F(TileTest, LockedTileKeepsItsModelsAndChoosesNone) {
    PlatformController& tile = AddTile(0, 0);
    AddTile(0, -1);
    U(tile).status = Status::Locked;
    // Remembers the model that is on before the call, so that the test can tell whether the call
    // touched it.
    GameObject* before = nullptr;
    for (const auto& m : tile.gameObject().GetChild(0).children())
        if (m->activeSelf())
            before = m.get();
    tile.SetPlatformCorners();
    // Shown answers "none" although a model is still switched on: it reports the choice the tile
    // has made, not the switches.
    EXPECT_EQ(Shown(tile), "none");
    ASSERT_NE(before, nullptr);
    EXPECT_TRUE(before->activeSelf()) << "a locked tile's models are left as they are";
}

TEST_F(TileTest, AtEditTimeEveryNeighbourThatExistsIsOpen) {
    // Asking the world for this system is what puts it into edit time, so it comes before the
    // tiles choose their looks.
    world.System<EditTime>();
    PlatformController& tile = AddTile(0, 0);
    // The back neighbour is locked, the right one disabled and the tile itself locked, yet all of
    // this counts as open here. The result is the table's row RB: Closed2 at 180 with walls F and
    // L.
    U(AddTile(0, -1)).status = Status::Locked;
    U(AddTile(1, 0)).status = Status::Disable;
    U(tile).status = Status::Locked;
    tile.SetPlatformCorners();
    EXPECT_EQ(Shown(tile), "Closed2");
    EXPECT_EQ(Yaw(*tile.selectedModel), 180);
    EXPECT_EQ(Walls(tile), "FL");
}

TEST_F(TileTest, AHitThatIsNoTileCountsOpen) {
    PlatformController& tile = AddTile(0, 0);
    GameObject& rock = world.CreateObject("Rock");
    rock.SetLayer(NameToLayer("PlatformParent"));
    // Tiles stand 12 units apart, so this is the centre of the cell to the left. Only that side
    // opens, which gives Closed3 without the left wall.
    rock.SetLocalPosition(Vec3(-12, 0, 0));
    rock.AddComponent<BoxCollider>().SetSize(Vec3(4));
    U(tile).status = Status::Unlocked;
    tile.SetPlatformCorners();
    EXPECT_EQ(Shown(tile), "Closed3");
    EXPECT_EQ(Walls(tile), "FBR");
}

TEST_F(TileTest, HoleSwitchesFollowIsHoleAndTheHoleTurnsOnRotateHole) {
    // Both rounds share one world, so the second pair stands five cells away, where neither tile
    // is a neighbour of the first pair.
    for (bool hole : {false, true}) {
        PlatformController& tile = AddTile(hole ? 5 : 0, 0);
        // An open back gives Closed3 at yaw 0. The model then adds no turn of its own, and the
        // hole's world yaw read below is the hole's alone.
        AddTile(hole ? 5 : 0, -1)
            .gameObject()
            .GetComponent<UnlockablePlatformController>()
            ->status = Status::Unlocked;
        tile.isHole = hole;
        // Set in both rounds: the tile that is no hole must stay at 0 although it has an angle to
        // turn to.
        tile.GraveRotation = 30;
        U(tile).status = Status::Unlocked;
        tile.SetPlatformCorners();
        ASSERT_EQ(Shown(tile), "Closed3");
        const GameObject& model = *tile.selectedModel;
        EXPECT_EQ(model.Find("Grass")->activeSelf(), !hole);
        EXPECT_EQ(model.Find("Hole")->activeSelf(), hole);
        EXPECT_EQ(model.Find("GrassHole")->activeSelf(), hole);
        tile.RotateHole(tile.selectedModel.get());
        const float yaw = std::round(model.Find("Hole")->eulerAngles().y);
        EXPECT_EQ(yaw, hole ? 30.0f : 0.0f);
    }
}

TEST_F(TileTest, NeighbourUnlockRefreshesTheTileFromClosedToClosed3) {
    // The registry has to exist before the unlocks, since an opened tile's neighbours are
    // refreshed through it.
    island->AddComponent<PlatformsController>();
    PlatformController& tile = AddTile(0, 0);
    PlatformController& back = AddTile(0, -1);
    Frames(1);  // the registry resolves both: no save files, so both lock
    ASSERT_EQ(U(back).status, Status::Locked);
    U(tile).Unlock(false);
    EXPECT_EQ(Shown(tile), "All_Closed");
    EXPECT_EQ(Walls(tile), "FBLR");
    // Nothing is called on the first tile here, so its new look can only come from its neighbour's
    // unlock. The neighbour in turn has the first tile at its front, hence its walls B, L and R.
    U(back).Unlock(false);
    EXPECT_EQ(Shown(tile), "Closed3");
    EXPECT_EQ(Walls(tile), "FLR");
    EXPECT_EQ(Shown(back), "Closed3");
    EXPECT_EQ(Walls(back), "BLR");
}

TEST_F(TileTest, AtTheStartEachTileSeesTheNeighboursThatOpenAfterIt) {
    // The start opens the unlockables in the island's order, and leaves the neighbours'
    // refresh to one pass at its end: the first tile must still see the second, which opens
    // after it, and the closed third must face the open ground.
    island->AddComponent<PlatformsController>();
    PlatformController& first = AddTile(0, 0);
    PlatformController& second = AddTile(1, 0);
    PlatformController& third = AddTile(2, 0);
    // Only these two open at the start. The third keeps no save and no automatic unlock, so it
    // ends up locked.
    U(first).autoUnlock = U(second).autoUnlock = true;
    Frames(1);
    ASSERT_EQ(U(first).status, Status::Unlocked);
    ASSERT_EQ(U(third).status, Status::Locked);
    // The first tile's only open side is its right one, where the second stands: row R, yaw 270.
    // The second has the first on its left and the locked third on its right, so it takes row L,
    // yaw 90, and keeps its right wall.
    EXPECT_EQ(Shown(first), "Closed3");
    EXPECT_EQ(Yaw(*first.selectedModel), 270);
    EXPECT_EQ(Walls(first), "FBL");
    EXPECT_EQ(Shown(second), "Closed3");
    EXPECT_EQ(Yaw(*second.selectedModel), 90);
    EXPECT_EQ(Walls(second), "FBR");
    // The only open neighbour of the third tile is the second, on its left, so the left marker
    // must be the one that shows.
    EXPECT_TRUE(U(third).leftBuy->activeSelf());
    EXPECT_FALSE(U(third).rightBuy->activeSelf());
    EXPECT_FALSE(island->GetComponent<PlatformsController>()->resolving());
}

// Counts the times its object is shown and hidden.
class Switches : public Component {
public:
    // Both counters only ever grow, so a test has to zero them itself before the stretch it wants
    // to measure.
    int shown = 0, hidden = 0;
    void OnEnable() override { ++shown; }
    void OnDisable() override { ++hidden; }
};

TEST_F(TileTest, ARefreshThatKeepsTheLookHidesAndShowsNothing) {
    // Every start refreshes each open tile several times, as it and its neighbours open: a
    // model, wall or road piece hidden and shown again is a collider torn down and rebuilt.
    PlatformController& tile = AddTile(0, 0);
    PlatformController& left = AddTile(-1, 0);
    // Both tiles need a road, as a neighbour without one is no link and the road's left piece
    // would stay off.
    tile.hasRoad = left.hasRoad = true;
    U(tile).status = U(left).status = Status::Unlocked;
    tile.SetPlatformCorners();
    tile.SetRoadStatus(0, false);
    ASSERT_EQ(Shown(tile), "Closed3");
    ASSERT_EQ(Walls(tile), "FBR");
    ASSERT_TRUE(tile.RoadLeft_1->activeSelf());
    std::vector<Switches*> watched;
    // The checks at the end go by position: 0 is the model, 1 the front wall, 2 the left wall, 3
    // the road's left piece and 4 its end piece. The left wall is off at this point, because that
    // side is open.
    for (GameObject* o : {tile.selectedModel.get(), tile.topCollider1.get(),
                          tile.leftCollider1.get(), tile.RoadLeft_1.get(), tile.RoadEnd.get()})
        watched.push_back(&o->AddComponent<Switches>());
    for (Switches* w : watched)
        w->shown = w->hidden = 0;  // the shown ones counted their own arrival
    // A copy, not a reference, so that it still holds the old rotation after the refreshes.
    const Quat turn = tile.selectedModel->localRotation;

    // The first round already finds the look in place, so not one switch may happen in any of the
    // three.
    for (int i = 0; i < 3; ++i) {
        tile.SetPlatformCorners();
        tile.SetRoadStatus(0, false);
    }
    for (const Switches* w : watched) {
        SCOPED_TRACE(w->gameObject().name);
        EXPECT_EQ(w->shown, 0);
        EXPECT_EQ(w->hidden, 0);
    }
    EXPECT_EQ(tile.selectedModel->localRotation, turn);
    EXPECT_EQ(Shown(tile), "Closed3");
    EXPECT_EQ(Walls(tile), "FBR");

    // A change still switches what it must, once.
    U(left).status = Status::Locked;
    // With the left side closed the model becomes All_Closed and the left wall comes up. The road
    // loses its only link, and with it the left piece.
    tile.SetPlatformCorners();
    tile.SetRoadStatus(0, false);
    EXPECT_EQ(Shown(tile), "All_Closed");
    EXPECT_EQ(Walls(tile), "FBLR");
    // The counter sits on the Closed3 model that was chosen before, not on the new selectedModel.
    // The counters were still at 0 after the three refreshes, so 1 means a single switch.
    EXPECT_EQ(watched[0]->hidden, 1) << "the old model";
    EXPECT_EQ(watched[2]->shown, 1) << "the left wall";
    EXPECT_EQ(watched[1]->hidden, 0) << "the front wall stays";
    EXPECT_EQ(watched[3]->hidden, 1) << "the road's left piece";
}

TEST_F(TileTest, WallsDrawOnlyWhileTheDebugPanelIsOpen) {
    PlatformController& tile = AddTile(0, 0);
    auto* gizmo = tile.topCollider1->Find("Gizmo")->GetComponent<MeshRenderer>();
    ASSERT_NE(gizmo, nullptr);
    Frames(1);
    EXPECT_FALSE(gizmo->enabled());
    world.System<DebugPanel>().Show();
    // The gizmos are checked after a frame has run, which gives the panel's change time to reach
    // the walls.
    Frames(1);
    EXPECT_TRUE(gizmo->enabled());
    world.System<DebugPanel>().Hide();
    Frames(1);
    EXPECT_FALSE(gizmo->enabled());
}

// The walls hear of the panel together, once it opens or closes; a wall that was away
// meanwhile catches up as it comes back, and one removed is no longer told.
TEST_F(TileTest, WallAwayWhileThePanelOpenedDrawsAsItComesBack) {
    PlatformController& tile = AddTile(0, 0);
    GameObject& away = *tile.topCollider1;
    GameObject& removed = *tile.topCollider2;
    auto* gizmo = away.Find("Gizmo")->GetComponent<MeshRenderer>();
    auto* staying = tile.downCollider1->Find("Gizmo")->GetComponent<MeshRenderer>();
    ASSERT_NE(gizmo, nullptr);
    ASSERT_NE(staying, nullptr);
    Frames(1);
    // The wall must be off before the panel opens, so that it misses the news. The wall in staying
    // remains on and shows that the others did hear it.
    away.SetActive(false);
    world.System<DebugPanel>().Show();
    Frames(1);
    EXPECT_TRUE(staying->enabled());
    // No frame runs between this line and the check, so the wall has to look up the panel's state
    // at the moment it is enabled.
    away.SetActive(true);
    EXPECT_TRUE(gizmo->enabled()) << "back while the panel is open";
    // The wall is destroyed while the panel is open, and a frame passes before the panel closes.
    // Closing must then reach the walls that are left, including the one that came back, without
    // the destroyed one.
    world.Destroy(&removed);
    Frames(1);
    world.System<DebugPanel>().Hide();
    Frames(1);
    EXPECT_FALSE(gizmo->enabled());
    EXPECT_FALSE(staying->enabled());
}

TEST_F(TileTest, StoredLookShowsAtLoadSoALockedTileLooksAsTheDesignerSawIt) {
    ::tw::Status s = world.LoadSceneNow("LookFixture");
    ASSERT_TRUE(s.ok()) << s.error();
    // No frame has run since the load, so what is checked below was set by the loading itself.
    auto& tile = *world.Find("/Land_0")->GetComponent<PlatformController>();
    std::string shown;
    // Reads the switches directly, because Shown goes by the tile's own choice and there is none
    // here.
    for (const auto& m : tile.gameObject().GetChild(0).children())
        if (m->activeSelf())
            shown += m->name;
    EXPECT_EQ(shown, "Closed2");
    EXPECT_EQ(Yaw(*tile.gameObject().Find("Models/Closed2")), 90);
    EXPECT_EQ(Walls(tile), "BL");
    EXPECT_TRUE(tile.RoadCorner_Center->activeSelf());
    EXPECT_TRUE(tile.RoadFront_2->activeSelf());
    EXPECT_FALSE(tile.RoadEnd->activeSelf());
    // A quaternion and its negative are the same rotation, hence the absolute value. A product
    // above 0.9999 allows a difference of about 1.6 degrees.
    EXPECT_GT(std::abs(glm::dot(tile.RoadCorner_Center->localRotation, Euler(-90, 270, 0))),
              0.9999f);
    EXPECT_FALSE(tile.selectedModel) << "the look is not a choice made in this run";
}

struct MarkerCase {
    const char* open;
    const char* marker;  // "none" or the marker's name
};

TEST_F(TileTest, PurchaseMarkerFacesTheFirstOpenSideInBackFrontLeftRightOrder) {
    // The rows with two open sides test the precedence: back wins over left, front over right, and
    // left over right.
    const MarkerCase cases[] = {{"", "none"},     {"B", "BottomBuy"}, {"F", "TopBuy"},
                                {"L", "LeftBuy"}, {"R", "RightBuy"},  {"BL", "BottomBuy"},
                                {"FR", "TopBuy"}, {"LR", "LeftBuy"}};
    int column = 0;
    for (const MarkerCase& c : cases) {
        const int x = column;
        // Neighbours reach one cell to each side, so a step of 4 keeps the cases apart: the first
        // uses columns -1 to 1, the next 3 to 5.
        column += 4;
        PlatformController& tile = AddTile(x, 0);
        U(tile).status = Status::Locked;
        const std::pair<char, std::pair<int, int>> sides[] = {
            {'L', {x - 1, 0}}, {'R', {x + 1, 0}}, {'F', {x, 1}}, {'B', {x, -1}}};
        // Unlike in the table test, a side that is not open gets no tile at all. The cell stays
        // empty.
        for (const auto& [name, cell] : sides)
            if (std::string(c.open).find(name) != std::string::npos)
                U(AddTile(cell.first, cell.second)).status = Status::Unlocked;
        // Called once the neighbours are in place and open, since the marker is picked from them.
        U(tile).SetModels();
        std::string shown = "none";
        // Collects every marker that is on instead of stopping at the first. Two at once would
        // give a string such as "TopBuy+LeftBuy", which matches no expected value.
        for (const char* m : {"TopBuy", "BottomBuy", "LeftBuy", "RightBuy"})
            if (tile.gameObject().Find(std::string("Locked/") + m)->activeSelf())
                shown = shown == "none" ? m : shown + "+" + m;
        EXPECT_EQ(shown, c.marker) << "open sides \"" << c.open << "\"";
    }
}

}  // namespace
}  // namespace tw::test
