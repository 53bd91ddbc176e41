#include "platform/gfx/ShadeParts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/View.h"

namespace tw {

namespace {

// Heights closer than this are the same: a tile's grass lies on its top.
constexpr float kLevel = 0.01f;

}  // namespace

WorldBox PlacedBox(const MeshData& mesh, const Mat4& model) {
    // Each axis of the model adds the larger and the smaller of its two ends to each world
    // axis: the box of the eight placed corners without placing them.
    WorldBox b{Vec3(model[3]), Vec3(model[3])};
    for (int a = 0; a < 3; ++a) {
        const Vec3 lo = Vec3(model[a]) * mesh.boundsMin[a];
        const Vec3 hi = Vec3(model[a]) * mesh.boundsMax[a];
        b.min += glm::min(lo, hi);
        b.max += glm::max(lo, hi);
    }
    return b;
}

bool IsSlab(const WorldBox& b) {
    const Vec3 size = b.max - b.min;
    return size.y <= 0.25f * std::min(size.x, size.z);
}

int ShadowReach(const WorldBox& caster, Vec3 lightDirection, float floor, float pad,
                WorldBox out[2]) {
    const float down = std::max(1e-3f, -lightDirection.y);
    if (caster.max.y < floor)
        return 0;  // all of it under what shows
    const float bottom = floor;
    // How far across the light takes a shadow from the caster's top to the floor.
    const Vec3 run = lightDirection * ((caster.max.y - bottom) / down);
    const Vec3 widen(pad, 0, pad);
    WorldBox swept{glm::min(caster.min, caster.min + run) - widen,
                   glm::max(caster.max, caster.max + run) + widen};
    swept.min.y = bottom;
    if (!IsSlab(caster)) {
        out[0] = swept;
        return 1;
    }
    // Past the sides the light leaves by, on each axis a strip from the side to as far as
    // the shadow runs; and the corners, where a rounded or bevelled slab leaves a little of
    // what is under its box in view.
    int n = 0;
    for (int axis : {0, 2}) {
        if (std::abs(run[axis]) < 1e-6f)
            continue;
        WorldBox strip = swept;
        if (run[axis] > 0)
            strip.min[axis] = caster.max[axis];
        else
            strip.max[axis] = caster.min[axis];
        out[n++] = strip;
    }
    const float corner = 0.1f * std::min(caster.max.x - caster.min.x, caster.max.z - caster.min.z);
    for (int k = 0; k < 4; ++k) {
        WorldBox c = swept;
        if (k & 1)
            c.min.x = caster.max.x - corner;
        else
            c.max.x = caster.min.x + corner;
        if (k & 2)
            c.min.z = caster.max.z - corner;
        else
            c.max.z = caster.min.z + corner;
        out[n++] = c;
    }
    return n;
}

bool CanShade(const WorldBox& c, const WorldBox& reach, const WorldBox& r) {
    if (c == r)
        return !IsSlab(r);  // a slab does not shade itself; anything else may
    if (!reach.Overlaps(r) || c.max.y <= r.min.y + kLevel)
        return false;
    // One slab shades another only from above it: what a neighbouring tile's shadow falls on
    // is the side they share, or what lies under both.
    return !(IsSlab(c) && IsSlab(r) && c.max.y <= r.max.y + kLevel);
}

namespace {

// Takes the footprint of the solid `s` out of the boxes `hits`, across x and z, keeping a
// tenth of its width along its sides (a rounded corner or a bevel shows what lies there).
void ClipOut(std::vector<WorldBox>& hits, const WorldBox& s) {
    const float inset = 0.1f * std::min(s.max.x - s.min.x, s.max.z - s.min.z);
    const Vec2 lo(s.min.x + inset, s.min.z + inset), hi(s.max.x - inset, s.max.z - inset);
    std::vector<WorldBox> kept;
    for (const WorldBox& h : hits) {
        if (h.max.x <= lo.x || h.min.x >= hi.x || h.max.z <= lo.y || h.min.z >= hi.y) {
            kept.push_back(h);
            continue;
        }
        // What is left of it: up to four boxes around the footprint.
        WorldBox b = h;
        if (b.min.x < lo.x) {
            kept.push_back({b.min, Vec3(lo.x, b.max.y, b.max.z)});
            b.min.x = lo.x;
        }
        if (b.max.x > hi.x) {
            kept.push_back({Vec3(hi.x, b.min.y, b.min.z), b.max});
            b.max.x = hi.x;
        }
        if (b.min.z < lo.y)
            kept.push_back({b.min, Vec3(b.max.x, b.max.y, lo.y)});
        if (b.max.z > hi.y)
            kept.push_back({Vec3(b.min.x, b.min.y, hi.y), b.max});
    }
    hits.swap(kept);
}

// Rectangles across x and z: x0, z0, x1, z1.
float Area(const Vec4& c) {
    return (c.z - c.x) * (c.w - c.y);
}

Vec4 Union(const Vec4& p, const Vec4& q) {
    return Vec4(std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.z, q.z), std::max(p.w, q.w));
}

// Every rectangle costs the whole mesh's vertices once more, so rectangles from `first` on
// that lie close together become one when that reads the map over at most a quarter more
// ground (and a square) than they cover. A staircase of rectangles along a diagonal shadow
// becomes a few. Past 64 rectangles (a far view of scattered shadows) they stay as cut.
void JoinNeighbours(std::vector<ShadePiece>& out, size_t first, float cell) {
    constexpr size_t kMostJoined = 64;
    if (out.size() - first > kMostJoined)
        return;
    for (;;) {
        size_t bestA = 0, bestB = 0;
        float bestWaste = std::numeric_limits<float>::max();
        for (size_t a = first; a < out.size(); ++a)
            for (size_t b = a + 1; b < out.size(); ++b) {
                const Vec4 &p = out[a].clip, &q = out[b].clip;
                const float parts = Area(p) + Area(q);
                const float waste = Area(Union(p, q)) - parts;
                if (waste <= 0.25f * parts + cell * cell && waste < bestWaste) {
                    bestWaste = waste;
                    bestA = a;
                    bestB = b;
                }
            }
        if (bestWaste == std::numeric_limits<float>::max())
            return;
        out[bestA].clip = Union(out[bestA].clip, out[bestB].clip);
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(bestB));
    }
}

// Cuts the slab `r` where the reaches `hits` fall on it: the slab is drawn whole without the
// read, and again with it over the squares of a grid that the reaches mark (joined into
// rectangles along rows and then down columns). The second drawing passes the depth test
// where the first left the same depth, so it replaces the first's colour there. Drawing the
// rest of the slab as pieces of its own would cost every piece the whole mesh's vertices.
void Cut(uint32_t receiver, const WorldBox& r, std::span<const WorldBox> hits, float cell,
         std::vector<ShadePiece>& out) {
    out.push_back({receiver, Vec4(-kWhole, -kWhole, kWhole, kWhole), false});
    Vec2 lo(kWhole), hi(-kWhole);
    for (const WorldBox& h : hits) {
        lo = glm::min(lo, Vec2(h.min.x, h.min.z));
        hi = glm::max(hi, Vec2(h.max.x, h.max.z));
    }
    lo = glm::max(lo, Vec2(r.min.x, r.min.z));
    hi = glm::min(hi, Vec2(r.max.x, r.max.z));
    // Not more than 64 squares a side: a far view of a wide sea gets wider squares.
    const Vec2 span = hi - lo;
    cell = std::max({cell, span.x / 64, span.y / 64, 1e-3f});
    const int cols = std::max(1, static_cast<int>(std::ceil(span.x / cell)));
    const int rows = std::max(1, static_cast<int>(std::ceil(span.y / cell)));
    std::vector<char> marked(static_cast<size_t>(cols) * static_cast<size_t>(rows), 0);
    auto at = [&](int x, int z) -> char& {
        return marked[static_cast<size_t>(z) * static_cast<size_t>(cols) + static_cast<size_t>(x)];
    };
    for (const WorldBox& h : hits) {
        const int x0 = std::clamp(static_cast<int>(std::floor((h.min.x - lo.x) / cell)), 0, cols);
        const int x1 = std::clamp(static_cast<int>(std::ceil((h.max.x - lo.x) / cell)), 0, cols);
        const int z0 = std::clamp(static_cast<int>(std::floor((h.min.z - lo.y) / cell)), 0, rows);
        const int z1 = std::clamp(static_cast<int>(std::ceil((h.max.z - lo.y) / cell)), 0, rows);
        for (int z = z0; z < z1; ++z)
            for (int x = x0; x < x1; ++x)
                at(x, z) = 1;
    }
    // Neighbouring rectangles overlap a little, so no seam opens between them.
    const float overlap = cell / 50;
    const size_t first = out.size();
    auto edgeX = [&](int x) { return x == cols ? hi.x : lo.x + static_cast<float>(x) * cell; };
    auto edgeZ = [&](int z) { return z == rows ? hi.y : lo.y + static_cast<float>(z) * cell; };
    struct Run {
        int c0, c1;
        size_t piece;
    };
    std::vector<Run> below, here;
    for (int z = 0; z < rows; ++z) {
        here.clear();
        for (int x = 0; x < cols; ++x) {
            if (at(x, z) == 0)
                continue;
            int end = x + 1;
            while (end < cols && at(end, z) != 0)
                ++end;
            auto same = std::find_if(below.begin(), below.end(),
                                     [&](const Run& b) { return b.c0 == x && b.c1 == end; });
            size_t piece = 0;
            if (same != below.end()) {
                piece = same->piece;
                out[piece].clip.w = edgeZ(z + 1) + overlap;
            } else {
                piece = out.size();
                out.push_back({receiver,
                               Vec4(edgeX(x) - overlap, edgeZ(z) - overlap, edgeX(end) + overlap,
                                    edgeZ(z + 1) + overlap),
                               true});
            }
            here.push_back({x, end, piece});
            x = end;
        }
        std::swap(below, here);
    }
    JoinNeighbours(out, first, cell);
}

}  // namespace

void PlanShading(std::span<const WorldBox> casters, std::span<const WorldBox> receivers,
                 Vec3 lightDirection, float pad, float cell, const Mat4& viewProjection,
                 std::vector<ShadePiece>& out) {
    out.clear();
    const Frustum view(viewProjection);
    // Wholly outside one plane of the view: nothing of it shows.
    auto unseen = [&](const WorldBox& b) {
        for (const Vec4& p : view.planes) {
            const Vec3 n(p);
            const Vec3 far(n.x > 0 ? b.max.x : b.min.x, n.y > 0 ? b.max.y : b.min.y,
                           n.z > 0 ? b.max.z : b.min.z);
            if (glm::dot(n, far) + p.w < 0)
                return true;
        }
        return false;
    };
    std::vector<WorldBox> slabs;
    for (const WorldBox& r : receivers)
        if (IsSlab(r))
            slabs.push_back(r);
    // Nothing lower than every receiver takes a shadow, and nothing under a slab shows.
    float floor = std::numeric_limits<float>::max();
    for (const WorldBox& r : receivers) {
        float low = r.min.y;
        for (const WorldBox& s : slabs)
            if (s.min.y > low && s.min.x <= r.min.x && s.min.z <= r.min.z && s.max.x >= r.max.x &&
                s.max.z >= r.max.z && !(s == r))
                low = s.min.y;
        floor = std::min(floor, low);
    }
    struct Reach {
        uint32_t caster;
        WorldBox box;
    };
    std::vector<Reach> reaches;
    for (size_t c = 0; c < casters.size(); ++c) {
        WorldBox boxes[kMostReach];
        const int n = ShadowReach(casters[c], lightDirection, floor, pad, boxes);
        for (int k = 0; k < n; ++k)
            if (!unseen(boxes[k]))
                reaches.push_back({static_cast<uint32_t>(c), boxes[k]});
    }
    const Vec4 whole(-kWhole, -kWhole, kWhole, kWhole);
    std::vector<WorldBox> hits;
    for (size_t i = 0; i < receivers.size(); ++i) {
        const WorldBox& r = receivers[i];
        const auto receiver = static_cast<uint32_t>(i);
        hits.clear();
        for (const Reach& e : reaches)
            if (CanShade(casters[e.caster], e.box, r))
                hits.push_back(e.box);
        // Where a slab lies inside another, deep under its top (the sea under the tiles),
        // nothing of it shows: shadows falling there are left out of its cut.
        if (!hits.empty() && IsSlab(r))
            for (const WorldBox& s : slabs)
                if (!(s == r) && s.min.y <= r.min.y &&
                    r.max.y <= s.max.y - 0.25f * (s.max.y - s.min.y))
                    ClipOut(hits, s);
        const Vec3 size = r.max - r.min;
        if (hits.empty() || !IsSlab(r) || size.x * size.z <= 16 * cell * cell)
            out.push_back({receiver, whole, !hits.empty()});
        else
            Cut(receiver, r, hits, cell, out);
    }
    std::stable_partition(out.begin(), out.end(), [](const ShadePiece& p) { return !p.shaded; });
}

}  // namespace tw
