// The walkable island as the bot sees it: open land tiles and paid bridges on the layout's
// square grid, and routes over them. A route crosses each shared edge square on, through a
// point just before and just past the edge's middle, because the worker can only pass a
// bridge end head on and the tile walls leave no corner to cut.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "platform/core/Math.h"

namespace tw::autoplay {

/// Side of one land tile, world units; bridges fill a whole cell of the same grid.
inline constexpr float kTileSize = 18.0f;

struct Cell {
    int x = 0;
    int z = 0;
    auto operator<=>(const Cell&) const = default;
};

class TileGraph {
public:
    /// Forgets every cell; `origin` is the world position of any tile's centre.
    void Clear(Vec3 origin);
    /// An open land tile.
    void AddLand(Cell cell);
    /// A paid bridge whose span runs along world x (`alongX`) or world z.
    void AddBridge(Cell cell, bool alongX);

    Cell CellOf(Vec3 position) const;
    Vec3 CentreOf(Cell cell) const;
    bool IsOpen(Cell cell) const { return cells_.count(cell) != 0; }
    size_t openCount() const { return cells_.size(); }

    /// Cells from `from` to `to`, both included, through open cells; empty when there is no
    /// way (or either end is closed). Breadth first, so the fewest cells.
    std::vector<Cell> Route(Cell from, Cell to) const;
    /// True when a route joins the two open cells (the same as a non-empty Route, from one
    /// flood of the graph that lasts until the graph changes).
    bool Connected(Cell from, Cell to) const;
    /// Points to walk through from `from` to `to` (the last is `to`); empty when there is no
    /// way. `lead` is how far before and past each crossed edge the crossing points lie.
    std::vector<Vec3> Waypoints(Vec3 from, Vec3 to, float lead = 3.0f) const;

private:
    /// A step between two adjacent open cells; a bridge is entered and left only along its
    /// span.
    bool Passable(Cell a, Cell b) const;

    Vec3 origin_{0};
    // Cell -> is a bridge, and along x.
    std::map<Cell, std::pair<bool, bool>> cells_;
    // Cell -> the number of its connected part; empty until asked after a change.
    mutable std::map<Cell, int> part_;
};

}  // namespace tw::autoplay
