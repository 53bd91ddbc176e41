/*
 * Holds the open cells in an ordered map and answers path questions with breadth-first searches
 * over four neighbours, all judged by the same crossing test. World positions are rounded to cells
 * on the way in, and cell centres are turned back into points on the way out. Clear sets the
 * origin both conversions depend on, so it comes before cells are added. Each edit empties the
 * part numbers, and the next connection query on two open cells rebuilds them.
 */
#include "game/autoplay/TileGraph.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace tw::autoplay {

void TileGraph::Clear(Vec3 origin) {
    origin_ = origin;
    cells_.clear();
    part_.clear();
}

void TileGraph::AddLand(Cell cell) {
    cells_[cell] = {false, false};
    part_.clear();
}

void TileGraph::AddBridge(Cell cell, bool alongX) {
    cells_[cell] = {true, alongX};
    part_.clear();
}

Cell TileGraph::CellOf(Vec3 p) const {
    // Rounding puts a cell's borders half a tile from its centre: 8 units past the origin gives
    // 8/18 = 0.44, cell 0, while 10 gives 0.56, cell 1.
    return Cell{static_cast<int>(std::lround((p.x - origin_.x) / kTileSize)),
                static_cast<int>(std::lround((p.z - origin_.z) / kTileSize))};
}

Vec3 TileGraph::CentreOf(Cell c) const {
    return Vec3(origin_.x + static_cast<float>(c.x) * kTileSize, origin_.y,
                origin_.z + static_cast<float>(c.z) * kTileSize);
}

bool TileGraph::Passable(Cell a, Cell b) const {
    const auto ia = cells_.find(a);
    const auto ib = cells_.find(b);
    if (ia == cells_.end() || ib == cells_.end())
        return false;
    // Callers pass direct neighbours only, so an unchanged x means the step runs along z.
    const bool stepAlongX = a.x != b.x;
    // Both ends are tested, so two touching bridges join only if both spans follow the step.
    for (const auto* end : {&ia->second, &ib->second})
        if (end->first && end->second != stepAlongX)
            return false;  // off a bridge's side: its rail
    return true;
}

std::vector<Cell> TileGraph::Route(Cell from, Cell to) const {
    if (!IsOpen(from) || !IsOpen(to))
        return {};
    std::map<Cell, Cell> cameFrom;
    // The start is its own predecessor, which marks it visited so the search never gives it
    // another.
    cameFrom[from] = from;
    std::deque<Cell> open{from};
    while (!open.empty()) {
        const Cell c = open.front();
        open.pop_front();
        if (c == to)
            break;
        for (const Cell n :
             {Cell{c.x + 1, c.z}, Cell{c.x - 1, c.z}, Cell{c.x, c.z + 1}, Cell{c.x, c.z - 1}}) {
            if (cameFrom.count(n) || !Passable(c, n))
                continue;
            // Marked when queued rather than when taken out, so no cell is queued twice.
            cameFrom[n] = c;
            open.push_back(n);
        }
    }
    if (!cameFrom.count(to))
        return {};
    std::vector<Cell> route{to};
    while (!(route.back() == from))
        route.push_back(cameFrom[route.back()]);
    std::reverse(route.begin(), route.end());
    return route;
}

bool TileGraph::Connected(Cell from, Cell to) const {
    if (!IsOpen(from) || !IsOpen(to))
        return false;
    if (part_.empty()) {
        int next = 0;
        // One flood per unnumbered cell is enough because Passable gives the same answer in both
        // directions.
        for (const auto& [start, kind] : cells_) {
            if (part_.count(start))
                continue;
            part_[start] = next;
            std::deque<Cell> open{start};
            while (!open.empty()) {
                const Cell c = open.front();
                open.pop_front();
                for (const Cell n : {Cell{c.x + 1, c.z}, Cell{c.x - 1, c.z}, Cell{c.x, c.z + 1},
                                     Cell{c.x, c.z - 1}}) {
                    if (part_.count(n) || !Passable(c, n))
                        continue;
                    part_[n] = next;
                    open.push_back(n);
                }
            }
            ++next;
        }
    }
    return part_.at(from) == part_.at(to);
}

std::vector<Vec3> TileGraph::Waypoints(Vec3 from, Vec3 to, float lead) const {
    const std::vector<Cell> route = Route(CellOf(from), CellOf(to));
    // Both points in one open cell give a route of one cell, which is not empty: the loop adds
    // nothing and the result is just the target.
    if (route.empty())
        return {};
    std::vector<Vec3> points;
    for (size_t i = 1; i < route.size(); ++i) {
        const Vec3 a = CentreOf(route[i - 1]);
        const Vec3 b = CentreOf(route[i]);
        const Vec3 edge = (a + b) * 0.5f;
        const Vec3 step = (b - a) / kTileSize;
        // With centres at x 0 and 18 the edge is at 9 and the step has length 1, so a lead of 3
        // gives points at 6 and 12.
        points.push_back(edge - step * lead);
        points.push_back(edge + step * lead);
    }
    points.push_back(to);
    return points;
}

}  // namespace tw::autoplay
