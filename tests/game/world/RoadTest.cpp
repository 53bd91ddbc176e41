// Roads on tiles: the pieces and the centre angle a road tile shows for each set of road
// neighbours, what counts as a link in the game and at edit time, and the grow-in.
#include <gtest/gtest.h>

#include <string>

#include "game/world/EditTime.h"
#include "platform/core/Layers.h"
#include "platform/physics/BoxCollider.h"
#include "tests/game/world/TileFixture.h"

namespace tw::test {
namespace {

using Status = UnlockableController::Status;

struct RoadCase {
    const char* links;    // road neighbours among "LRFB", unlocked tiles with road
    const char* foreign;  // sides whose link is an object without tile
    const char* pieces;   // active pieces, in the tile's field order
    Vec3 euler;           // the centre piece's angles (local; world for the two world rows)
};

// Piece names as the test prints them: the field names without "Road".
std::string Pieces(const PlatformController& t) {
    const std::pair<const char*, const Ref<GameObject>*> all[] = {
        {"Plus", &t.RoadPlus_Center}, {"Corner", &t.RoadCorner_Center},
        {"T", &t.RoadT_Center},       {"R1", &t.RoadRight_1},
        {"R2", &t.RoadRight_2},       {"L1", &t.RoadLeft_1},
        {"L2", &t.RoadLeft_2},        {"F1", &t.RoadFront_1},
        {"F2", &t.RoadFront_2},       {"B1", &t.RoadBack_1},
        {"B2", &t.RoadBack_2},        {"Continue", &t.RoadContinue_Center},
        {"End", &t.RoadEnd}};
    std::string s;
    for (const auto& [name, piece] : all)
        if ((*piece)->activeSelf()) {
            if (!s.empty())
                s.push_back(' ');
            s.append(name);
        }
    return s;
}

GameObject* Centre(const PlatformController& t) {
    for (const Ref<GameObject>* p : {&t.RoadPlus_Center, &t.RoadCorner_Center, &t.RoadT_Center,
                                     &t.RoadContinue_Center, &t.RoadEnd})
        if ((*p)->activeSelf())
            return p->get();
    return nullptr;
}

const RoadCase kRoads[] = {
    {"", "", "F1 End", {-90, 0, 0}},
    {"L", "L", "L1 End", {-90, 270, 0}},
    {"L", "", "L1 L2 End", {-90, 270, 0}},
    {"R", "", "R1 R2 End", {-90, 90, 0}},
    {"F", "", "F1 F2 End", {-90, 0, 0}},
    {"B", "", "B1 B2 End", {-90, 180, 0}},
    {"FB", "", "F1 F2 B1 B2 Continue", {-90, 90, -90}},
    {"LR", "", "R1 R2 L1 L2 Continue", {-90, 0, -90}},
    {"LB", "", "Corner L1 L2 B1 B2", {-90, 180, 0}},
    {"RB", "", "Corner R1 R2 B1 B2", {-90, 90, 0}},
    {"LF", "", "Corner L1 L2 F1 F2", {-90, 270, 0}},
    {"RF", "", "Corner R1 R2 F1 F2", {-90, 0, 0}},
    {"LRF", "", "T R1 R2 L1 L2 F1 F2", {-90, 0, -90}},
    {"LRB", "", "T R1 R2 L1 L2 B1 B2", {-90, 180, -90}},
    {"RFB", "", "T R1 R2 F1 F2 B1 B2", {-90, 90, -90}},
    {"LFB", "", "T L1 L2 F1 F2 B1 B2", {-90, 270, -90}},
    {"LRFB", "R", "Plus R1 L1 L2 F1 F2 B1 B2", {0, 0, 0}},
};

class RoadTableTest : public TileFixture, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(RoadTableTest, RoadNeighboursChoosePiecesAndCentreAngle) {
    const RoadCase& c = GetParam();
    PlatformController& tile = AddTile(0, 0);
    tile.hasRoad = true;
    U(tile).status = Status::Unlocked;
    const std::pair<char, std::pair<int, int>> sides[] = {
        {'L', {-1, 0}}, {'R', {1, 0}}, {'F', {0, 1}}, {'B', {0, -1}}};
    for (const auto& [side, cell] : sides) {
        if (std::string(c.links).find(side) == std::string::npos)
            continue;
        if (std::string(c.foreign).find(side) != std::string::npos) {
            GameObject& post = world.CreateObject("Post");
            post.SetLayer(NameToLayer("Bridge"));
            post.SetLocalPosition(Vec3(cell.first * 12.0f, 0, cell.second * 12.0f));
            post.AddComponent<BoxCollider>().SetSize(Vec3(4));
            continue;
        }
        PlatformController& n = AddTile(cell.first, cell.second);
        n.hasRoad = true;
        U(n).status = Status::Unlocked;
    }
    tile.SetPlatformCorners();
    tile.SetRoadStatus(0, false);
    EXPECT_EQ(Pieces(tile), c.pieces);
    GameObject* centre = Centre(tile);
    ASSERT_NE(centre, nullptr);
    if (std::string(c.pieces).find("Plus") == std::string::npos) {
        // Same rotation, whatever angles it is written with.
        EXPECT_GT(std::abs(glm::dot(centre->localRotation, Euler(c.euler))), 0.9999f)
            << "angles " << EulerAngles(centre->localRotation).x << ", "
            << EulerAngles(centre->localRotation).y << ", " << EulerAngles(centre->localRotation).z;
    }
}

INSTANTIATE_TEST_SUITE_P(Pieces, RoadTableTest, ::testing::ValuesIn(kRoads), [](const auto& info) {
    std::string n = std::string("Links") + (*info.param.links ? info.param.links : "None");
    if (*info.param.foreign)
        n += std::string("Foreign") + info.param.foreign;
    return n;
});

class RoadTest : public TileFixture {
protected:
    /// A road tile with a road neighbour on its left in the given state.
    std::pair<PlatformController*, PlatformController*> Pair(Status left, bool leftRoad) {
        PlatformController& tile = AddTile(0, 0);
        PlatformController& n = AddTile(-1, 0);
        tile.hasRoad = true;
        n.hasRoad = leftRoad;
        U(tile).status = Status::Unlocked;
        U(n).status = left;
        return {&tile, &n};
    }
};

TEST_F(RoadTest, LockedNeighbourLinksOnlyAtEditTimeAndOneWithoutRoadNever) {
    auto [tile, n] = Pair(Status::Locked, true);
    tile->SetPlatformCorners();
    tile->SetRoadStatus(0, false);
    EXPECT_EQ(Pieces(*tile), "F1 End") << "a locked road neighbour is no link while playing";

    world.System<EditTime>();
    tile->SetRoadStatus(0, false);
    EXPECT_EQ(Pieces(*tile), "L1 L2 End") << "at edit time it is";

    n->hasRoad = false;
    tile->SetRoadStatus(0, false);
    EXPECT_EQ(Pieces(*tile), "F1 End") << "a neighbour without road never links";
}

TEST_F(RoadTest, LockedRoadTileShowsNoPiecesAndTileWithoutRoadLeavesItsRootAlone) {
    auto [tile, n] = Pair(Status::Unlocked, true);
    U(*tile).status = Status::Locked;
    tile->SetRoadStatus(0, true);
    EXPECT_EQ(Pieces(*tile), "");
    GameObject& root = *tile->RoadBack_1->parent();
    EXPECT_EQ(root.localScale.x, 0.0f) << "its root is still set to grow";

    GameObject& other = *n->RoadBack_1->parent();
    other.SetLocalScale(Vec3(0.5f));
    n->hasRoad = false;
    n->SetRoadStatus(0, true);
    EXPECT_EQ(Pieces(*n), "");
    EXPECT_EQ(other.localScale, Vec3(0.5f));
}

TEST_F(RoadTest, OpenedRoadGrowsInOverPointThreeSecondsAndNeighbourKeepsFullScale) {
    auto [tile, n] = Pair(Status::Unlocked, true);
    GameObject& root = *tile->RoadBack_1->parent();
    GameObject& neighbourRoot = *n->RoadBack_1->parent();
    tile->SetRoadStatus(0, true);
    n->SetRoadStatus(0, false);
    tile->SetRoadStatus(0, false);  // a refresh in the same frame does not cut the grow short
    EXPECT_EQ(root.localScale, Vec3(0, 1, 0));
    Frames(9);  // 0.15 s: in-circ is still low at half time
    EXPECT_GT(root.localScale.x, 0.0f);
    EXPECT_LT(root.localScale.x, 0.3f);
    Frames(12);
    EXPECT_EQ(root.localScale, Vec3(1));
    EXPECT_EQ(neighbourRoot.localScale, Vec3(1));
}

// A tile turned on the island finds its road neighbours along its own axes and turns its
// straight centre with it (front-back, local angles), except the left-right one, which is
// set in world angles: on an unturned tile the two agree, so only a turned tile tells them
// apart.
struct TurnedRoadCase {
    float yaw;
    std::pair<int, int> cells[2];  // the road neighbours, in world grid cells
    const char* pieces;
    Vec3 worldEuler;  // the straight centre's world angles
};

const TurnedRoadCase kTurnedRoads[] = {
    {90, {{0, 1}, {0, -1}}, "R1 R2 L1 L2 Continue", {-90, 0, -90}},
    {90, {{1, 0}, {-1, 0}}, "F1 F2 B1 B2 Continue", {-90, 180, -90}},
    {180, {{1, 0}, {-1, 0}}, "R1 R2 L1 L2 Continue", {-90, 0, -90}},
    {270, {{1, 0}, {-1, 0}}, "F1 F2 B1 B2 Continue", {-90, 0, -90}},
    {270, {{0, 1}, {0, -1}}, "R1 R2 L1 L2 Continue", {-90, 0, -90}},
};

TEST_F(RoadTest, TurnedTileRunsItsStraightRoadAlongItsOwnSides) {
    int apart = 0;  // each case out of the others' reach
    for (const TurnedRoadCase& c : kTurnedRoads) {
        apart += 10;
        PlatformController& tile = AddTile(apart, 0);
        tile.transform().SetLocalEulerAngles(Vec3(0, c.yaw, 0));
        tile.hasRoad = true;
        U(tile).status = Status::Unlocked;
        for (const auto& [x, z] : c.cells) {
            PlatformController& n = AddTile(apart + x, z);
            n.hasRoad = true;
            U(n).status = Status::Unlocked;
        }
        tile.SetPlatformCorners();
        tile.SetRoadStatus(0, false);
        const std::string where = "yaw " + std::to_string(static_cast<int>(c.yaw)) +
                                  ", neighbours at " + std::to_string(c.cells[0].first) + "," +
                                  std::to_string(c.cells[0].second);
        EXPECT_EQ(Pieces(tile), c.pieces) << where;
        ASSERT_TRUE(tile.RoadContinue_Center->activeSelf()) << where;
        const Quat q = tile.RoadContinue_Center->rotation();
        EXPECT_GT(std::abs(glm::dot(q, Euler(c.worldEuler))), 0.9999f)
            << where << ": world angles " << EulerAngles(q).x << ", " << EulerAngles(q).y << ", "
            << EulerAngles(q).z;
    }
}

}  // namespace
}  // namespace tw::test
