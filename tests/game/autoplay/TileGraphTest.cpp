// The bot's map of the island: routes only over open cells, onto and off a bridge only
// along its span, and crossing points square to each edge.
#include <gtest/gtest.h>

#include "game/autoplay/TileGraph.h"

namespace tw::autoplay {
namespace {

// Open land at (0,0) (1,0) (1,1); a bridge along x at (-1,0) with land beyond it at (-2,0);
// a bridge along z at (1,2) leading to (1,3).
TileGraph Island() {
    TileGraph g;
    g.Clear(Vec3(0));
    for (Cell c : {Cell{0, 0}, Cell{1, 0}, Cell{1, 1}, Cell{-2, 0}, Cell{1, 3}, Cell{0, 1}})
        g.AddLand(c);
    g.AddBridge(Cell{-1, 0}, true);
    g.AddBridge(Cell{1, 2}, false);
    return g;
}

TEST(TileGraphTest, RoutesKeepToOpenCellsAndBridgeSpans) {
    const TileGraph g = Island();
    const struct {
        Cell from, to;
        size_t cells;  // 0: no way
    } cases[] = {
        {{0, 0}, {0, 0}, 1},  {{0, 0}, {1, 1}, 3},
        {{0, 0}, {-2, 0}, 3},  // over the bridge along its span
        {{1, 1}, {1, 3}, 3},   // over the bridge along z
        {{0, 1}, {-2, 0}, 4},  // (0,1) is beside the bridge's side: round by (0,0)
        {{0, 0}, {2, 0}, 0},   // closed cell
        {{0, 0}, {5, 5}, 0},
    };
    for (const auto& c : cases) {
        const auto route = g.Route(c.from, c.to);
        EXPECT_EQ(route.size(), c.cells)
            << c.from.x << "," << c.from.z << " -> " << c.to.x << "," << c.to.z;
        EXPECT_EQ(g.Connected(c.from, c.to), c.cells != 0)
            << c.from.x << "," << c.from.z << " -> " << c.to.x << "," << c.to.z;
        for (const Cell& cell : route)
            EXPECT_TRUE(g.IsOpen(cell));
    }
    // What is joined follows the graph as tiles open.
    TileGraph growing = Island();
    EXPECT_FALSE(growing.Connected(Cell{0, 0}, Cell{2, 1}));
    growing.AddLand(Cell{2, 1});
    EXPECT_TRUE(growing.Connected(Cell{0, 0}, Cell{2, 1}));
    EXPECT_FALSE(growing.Connected(Cell{0, 0}, Cell{4, 4}));
    growing.AddLand(Cell{4, 4});
    EXPECT_FALSE(growing.Connected(Cell{0, 0}, Cell{4, 4})) << "open but cut off";

    // A bridge is never left through its rail: (-1,0) to (-1,1) would be, and that cell is
    // open here.
    TileGraph side = Island();
    side.AddLand(Cell{-1, 1});
    const auto route = side.Route(Cell{-1, 1}, Cell{-2, 0});
    ASSERT_FALSE(route.empty());
    for (size_t i = 1; i < route.size(); ++i)
        EXPECT_FALSE(route[i - 1] == (Cell{-1, 1}) && route[i] == (Cell{-1, 0}))
            << "stepped onto the bridge from its side";
}

TEST(TileGraphTest, WaypointsCrossEachEdgeSquareOnAndEndAtTheTarget) {
    TileGraph g = Island();
    g.Clear(Vec3(0));  // an empty map has no way anywhere
    EXPECT_TRUE(g.Waypoints(Vec3(0), Vec3(18, 0, 0)).empty());

    g = Island();
    const Vec3 target(-36, 0, 2);
    const auto points = g.Waypoints(Vec3(3, 0, -2), target, 3.0f);
    ASSERT_EQ(points.size(), 5u);
    EXPECT_EQ(points.back(), target);
    // The edge between (0,0) and the bridge is at x = -9; the crossing points sit on the
    // bridge's axis, 3 before and 3 past.
    EXPECT_FLOAT_EQ(points[0].x, -6);
    EXPECT_FLOAT_EQ(points[1].x, -12);
    EXPECT_FLOAT_EQ(points[0].z, 0);
    EXPECT_FLOAT_EQ(points[1].z, 0);
    EXPECT_FLOAT_EQ(points[3].x, -30);

    // The grid follows the island's own origin.
    TileGraph shifted;
    shifted.Clear(Vec3(5, 0, 7));
    EXPECT_EQ(shifted.CellOf(Vec3(5 + 18 + 8, 0, 7 - 8)), (Cell{1, 0}));
    EXPECT_EQ(shifted.CentreOf(Cell{-1, 2}), Vec3(5 - 18, 0, 7 + 36));
}

}  // namespace
}  // namespace tw::autoplay
