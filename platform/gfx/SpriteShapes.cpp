/*
 * Turns a shape name into a short list of convex polygons in the unit square, then can cut that
 * list down to a filled share. Small helpers make outlines (ellipses, rectangles, rounded boxes,
 * rings), and a table pairs each name with a function that appends its polygons; lookup and the
 * list of names both read that table, so a new row serves both. List order matters: overlapping
 * parts are placed so that a later polygon covers an earlier one, and clipping keeps that order.
 * Clipping relies on convex input, and the winding stays counter-clockwise throughout. Apart from
 * the cached list of names there is no changing state.
 */
#include "platform/gfx/SpriteShapes.h"

#include <cmath>
#include <string>

namespace tw {

namespace {

constexpr float kPi = 3.14159265358979f;
using Paint = ShapePolygon::Paint;

// Starts at the right and steps counter-clockwise. The angle stops one step short of a full turn,
// so the first point is not repeated. The points lie on the curve and the edges just inside it: 40
// points at radius 0.5 leave a gap of at most about 0.0015.
std::vector<Vec2> Ellipse(Vec2 c, Vec2 r, int n = 28) {
    std::vector<Vec2> p;
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        p.emplace_back(c.x + r.x * std::cos(a), c.y + r.y * std::sin(a));
    }
    return p;
}

// Counter-clockwise only while x0 < x1 and y0 < y1; swapping one pair reverses the winding.
std::vector<Vec2> RectPoly(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Walks four quarter arcs, each with steps + 1 points, and the gaps between arcs become the
// straight sides; the default gives 24 points. The radius must not exceed half the shorter side.
// At exactly half, as in the finger of "hand" (0.16 wide, r 0.08), the short side shrinks to a
// repeated point and the end is a half circle.
std::vector<Vec2> Rounded(float x0, float y0, float x1, float y1, float r, int steps = 5) {
    std::vector<Vec2> p;
    // Corner centres in the order bottom right, top right, top left, bottom left. This must match
    // the angle below, which starts at -90 degrees and gains 90 for each corner, or the outline
    // would cross itself.
    const Vec2 c[4] = {{x1 - r, y0 + r}, {x1 - r, y1 - r}, {x0 + r, y1 - r}, {x0 + r, y0 + r}};
    for (int k = 0; k < 4; ++k)
        for (int s = 0; s <= steps; ++s) {
            const float a = -kPi / 2 + kPi / 2 *
                                           (static_cast<float>(k) +
                                            static_cast<float>(s) / static_cast<float>(steps));
            p.push_back(c[k] + r * Vec2(std::cos(a), std::sin(a)));
        }
    return p;
}

// Points turned by `degrees` counter-clockwise about `c`.
std::vector<Vec2> Turn(std::vector<Vec2> p, Vec2 c, float degrees) {
    const float a = glm::radians(degrees), cs = std::cos(a), sn = std::sin(a);
    for (auto& q : p) {
        // The offset is copied before q is overwritten, since both new coordinates need the old
        // pair.
        const Vec2 d = q - c;
        q = c + Vec2(d.x * cs - d.y * sn, d.x * sn + d.y * cs);
    }
    return p;
}

void Add(std::vector<ShapePolygon>& out, std::vector<Vec2> p, Paint paint = Paint::Main) {
    out.push_back({std::move(p), paint});
}

// A band with a hole is not convex, so it is cut into n four-sided pieces, each marked as a piece.
// r0 is the inner radius and must be the smaller one for the pieces to wind counter-clockwise.
// Neighbours compute their shared edge from the same angle, so no gap opens between them.
void Ring(std::vector<ShapePolygon>& out, Vec2 c, float r0, float r1, Paint paint, int n = 28) {
    for (int i = 0; i < n; ++i) {
        const float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        const float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(n);
        const Vec2 d0(std::cos(a0), std::sin(a0)), d1(std::cos(a1), std::sin(a1));
        out.push_back({{c + d0 * r0, c + d0 * r1, c + d1 * r1, c + d1 * r0}, paint, true});
    }
}

// A row of the shape table. The build function is a plain pointer, so the lambdas in the table
// can't capture anything.
struct Named {
    const char* name;
    void (*build)(std::vector<ShapePolygon>&);
};

const Named kShapes[] = {
    {"square", [](auto& o) { Add(o, RectPoly(0, 0, 1, 1)); }},
    {"rounded", [](auto& o) { Add(o, Rounded(0, 0, 1, 1, 0.2f)); }},
    {"circle",
     [](auto& o) {
         Add(o, Ellipse({0.5f, 0.5f}, {0.5f, 0.5f}, 40));
     }},
    {"ring",
     [](auto& o) {
         Ring(o, {0.5f, 0.5f}, 0.36f, 0.5f, Paint::Main, 40);
     }},
    {"knob",
     [](auto& o) {
         Add(o, Ellipse({0.5f, 0.5f}, {0.5f, 0.5f}, 40));
         Add(o, Ellipse({0.5f, 0.5f}, {0.3f, 0.3f}, 32), Paint::Shade);
     }},
    {"coin",
     [](auto& o) {
         Add(o, Ellipse({0.5f, 0.5f}, {0.5f, 0.5f}, 36));
         Ring(o, {0.5f, 0.5f}, 0.32f, 0.38f, Paint::Shade);
         Add(o, RectPoly(0.44f, 0.3f, 0.56f, 0.7f), Paint::Shade);
     }},
    {"log",
     [](auto& o) {
         // A log seen from its side, its cut end with rings to the right.
         Add(o, Rounded(0.05f, 0.25f, 0.8f, 0.75f, 0.08f));
         Add(o, Ellipse({0.78f, 0.5f}, {0.17f, 0.25f}), Paint::Detail);
         Add(o, Ellipse({0.78f, 0.5f}, {0.08f, 0.12f}, 20), Paint::Shade);
     }},
    {"plank",
     [](auto& o) {
         Add(o, Turn(RectPoly(0.05f, 0.36f, 0.95f, 0.64f), {0.5f, 0.5f}, 30));
         Add(o, Turn(RectPoly(0.12f, 0.48f, 0.88f, 0.52f), {0.5f, 0.5f}, 30), Paint::Shade);
     }},
    {"brick",
     [](auto& o) {
         // Three stacked blocks: stone reads as a heap of hard squares.
         Add(o, Rounded(0.04f, 0.1f, 0.48f, 0.45f, 0.05f));
         Add(o, Rounded(0.52f, 0.1f, 0.96f, 0.45f, 0.05f), Paint::Shade);
         Add(o, Rounded(0.28f, 0.5f, 0.72f, 0.85f, 0.05f));
     }},
    {"gem",
     [](auto& o) {
         // A cut stone: the bright crown over a pointed pavilion.
         Add(o, {{0.5f, 0.05f}, {0.95f, 0.6f}, {0.05f, 0.6f}}, Paint::Shade);
         Add(o, {{0.05f, 0.6f}, {0.95f, 0.6f}, {0.75f, 0.9f}, {0.25f, 0.9f}});
         Add(o, {{0.35f, 0.6f}, {0.65f, 0.6f}, {0.5f, 0.9f}}, Paint::Detail);
     }},
    {"coffin",
     [](auto& o) {
         Add(o, {{0.38f, 0.02f},
                 {0.62f, 0.02f},
                 {0.78f, 0.7f},
                 {0.64f, 0.98f},
                 {0.36f, 0.98f},
                 {0.22f, 0.7f}});
         Add(o, RectPoly(0.47f, 0.3f, 0.53f, 0.82f), Paint::Detail);
         Add(o, RectPoly(0.36f, 0.64f, 0.64f, 0.7f), Paint::Detail);
     }},
    {"tombstone",
     [](auto& o) {
         // The two bottom corners come first, then the arc from right to left, which keeps the
         // whole outline one counter-clockwise polygon. The arc peaks at 0.62 + 0.3 = 0.92.
         std::vector<Vec2> top = {{0.2f, 0.12f}, {0.8f, 0.12f}};
         for (int i = 0; i <= 10; ++i) {
             const float a = kPi * static_cast<float>(i) / 10;
             top.emplace_back(0.5f + 0.3f * std::cos(a), 0.62f + 0.3f * std::sin(a));
         }
         Add(o, top);
         Add(o, RectPoly(0.1f, 0.0f, 0.9f, 0.14f), Paint::Shade);
         Add(o, RectPoly(0.46f, 0.35f, 0.54f, 0.75f), Paint::Detail);
         Add(o, RectPoly(0.36f, 0.58f, 0.64f, 0.65f), Paint::Detail);
     }},
    {"body",
     [](auto& o) {
         Add(o, Rounded(0.3f, 0.02f, 0.7f, 0.7f, 0.18f));
         Add(o, Ellipse({0.5f, 0.82f}, {0.16f, 0.16f}));
         Add(o, RectPoly(0.3f, 0.3f, 0.7f, 0.35f), Paint::Shade);
         Add(o, RectPoly(0.3f, 0.5f, 0.7f, 0.55f), Paint::Shade);
     }},
    {"arrow",
     [](auto& o) {
         Add(o, RectPoly(0.38f, 0.4f, 0.62f, 1.0f));
         Add(o, {{0.5f, 0.0f}, {0.9f, 0.45f}, {0.1f, 0.45f}});
     }},
    {"hand",
     [](auto& o) {
         // A pointing finger for "tap here".
         Add(o, Rounded(0.42f, 0.4f, 0.58f, 0.98f, 0.08f));
         Add(o, Rounded(0.25f, 0.02f, 0.8f, 0.55f, 0.14f));
         Add(o, Rounded(0.58f, 0.35f, 0.72f, 0.7f, 0.07f), Paint::Shade);
     }},
    {"shovel",
     [](auto& o) {
         Add(o, RectPoly(0.46f, 0.35f, 0.54f, 0.95f), Paint::Detail);
         Add(o, Rounded(0.34f, 0.9f, 0.66f, 0.98f, 0.03f), Paint::Detail);
         // The blade comes after the handle and overlaps it from 0.35 to 0.4, hiding the handle's
         // lower end.
         Add(o, {{0.5f, 0.02f}, {0.72f, 0.2f}, {0.7f, 0.4f}, {0.3f, 0.4f}, {0.28f, 0.2f}});
     }},
    {"axe",
     [](auto& o) {
         Add(o, Turn(RectPoly(0.46f, 0.08f, 0.54f, 0.88f), {0.5f, 0.5f}, -20), Paint::Detail);
         Add(o, Turn({{0.54f, 0.6f}, {0.84f, 0.5f}, {0.88f, 0.86f}, {0.54f, 0.8f}}, {0.5f, 0.5f},
                     -20));
     }},
    {"pickaxe",
     [](auto& o) {
         Add(o, RectPoly(0.46f, 0.02f, 0.54f, 0.82f), Paint::Detail);
         Add(o, {{0.05f, 0.62f}, {0.5f, 0.8f}, {0.5f, 0.92f}});
         Add(o, {{0.5f, 0.8f}, {0.95f, 0.62f}, {0.5f, 0.92f}});
     }},
    {"hammer",
     [](auto& o) {
         Add(o, RectPoly(0.46f, 0.02f, 0.54f, 0.7f), Paint::Detail);
         Add(o, Rounded(0.2f, 0.66f, 0.8f, 0.94f, 0.05f));
     }},
    {"gear",
     [](auto& o) {
         // A cog: eight teeth round a wheel with a hole (the settings button).
         const Vec2 c(0.5f, 0.5f);
         // One upright tooth turned in steps of 45 degrees. Its root, 0.22 from the centre, lies
         // under the wheel of radius 0.36 added next, so teeth and wheel join without a gap.
         for (int i = 0; i < 8; ++i)
             Add(o, Turn(RectPoly(0.42f, 0.72f, 0.58f, 0.98f), c, 45.0f * static_cast<float>(i)));
         Add(o, Ellipse(c, {0.36f, 0.36f}, 32));
         // The hole is a disc in the detail colour laid over the wheel, as a convex polygon can't
         // have an opening.
         Add(o, Ellipse(c, {0.15f, 0.15f}, 20), Paint::Detail);
     }},
    {"star",
     [](auto& o) {
         // A star is not convex, so each point is a kite: the centre, an inner corner 36 degrees
         // before the tip, the tip at radius 0.5 and an inner corner 36 degrees after it. The
         // first tip points straight up.
         for (int i = 0; i < 5; ++i) {
             const float a = kPi / 2 + 2 * kPi * static_cast<float>(i) / 5;
             const float l = a - kPi / 5, r = a + kPi / 5;
             const Vec2 c(0.5f, 0.48f);
             Add(o, {c, c + 0.2f * Vec2(std::cos(l), std::sin(l)),
                     c + 0.5f * Vec2(std::cos(a), std::sin(a)),
                     c + 0.2f * Vec2(std::cos(r), std::sin(r))});
         }
         // A ten-sided disc over the middle hides the joins between the kites, nearly out to their
         // inner corners.
         Add(o, Ellipse({0.5f, 0.48f}, {0.2f, 0.2f}, 10));
     }},
};

// Keeps the part of a convex polygon where dot(n, p - o) >= 0.
std::vector<Vec2> ClipHalfPlane(const std::vector<Vec2>& poly, Vec2 o, Vec2 n) {
    // Walks the edges once, keeping corners on the inner side and adding a point where an edge
    // crosses the line. Order is preserved, so a convex counter-clockwise polygon stays so. A
    // corner exactly on the line counts as inside and can come out twice.
    std::vector<Vec2> out;
    const size_t count = poly.size();
    for (size_t i = 0; i < count; ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % count];
        const float da = glm::dot(n, a - o), db = glm::dot(n, b - o);
        if (da >= 0)
            out.push_back(a);
        // The signs differ here, so da - db can't be zero. For example, keeping u <= 0.25 on the
        // edge from (0, 0) to (1, 0) gives da = 0.25 and db = -0.75, so the new point lies 0.25 of
        // the way along.
        if ((da >= 0) != (db >= 0))
            out.push_back(a + (b - a) * (da / (da - db)));
    }
    return out.size() >= 3 ? out : std::vector<Vec2>{};
}

}  // namespace

// Names match exactly, including case. Polygons are appended and nothing already in the list is
// removed, so a caller reusing a list has to clear it first.
bool BuildShape(std::string_view shape, std::vector<ShapePolygon>& out) {
    for (const Named& s : kShapes)
        if (shape == s.name) {
            s.build(out);
            return true;
        }
    Add(out, Rounded(0, 0, 1, 1, 0.2f));
    return false;
}

std::string_view ShapeNames() {
    // Built on the first call and kept until the program ends, which is what lets the returned
    // view stay valid.
    static const std::string names = [] {
        std::string n;
        for (const Named& s : kShapes)
            n += (n.empty() ? "" : ", ") + std::string(s.name);
        return n;
    }();
    return names;
}

void ClipToFill(std::vector<ShapePolygon>& polygons, ShapeFill fill) {
    const float amount = Clamp01(fill.amount);
    // A full fill leaves the list untouched, which also spares a radial one from being split into
    // quarters.
    if (amount >= 1)
        return;
    std::vector<ShapePolygon> out;
    for (const ShapePolygon& p : polygons) {
        if (fill.kind == ShapeFill::Kind::Horizontal) {
            // The normal points towards the side that is kept, here u <= amount; the vertical case
            // does the same with v.
            auto c = ClipHalfPlane(p.points, Vec2(amount, 0), Vec2(-1, 0));
            if (!c.empty())
                out.push_back({std::move(c), p.paint, p.piece});
        } else if (fill.kind == ShapeFill::Kind::Vertical) {
            auto c = ClipHalfPlane(p.points, Vec2(0, amount), Vec2(0, -1));
            if (!c.empty())
                out.push_back({std::move(c), p.paint, p.piece});
        } else {
            // Clockwise from the top in wedges of at most a quarter turn, each convex.
            const Vec2 centre(0.5f, 0.5f);
            const float end = amount * 2 * kPi;
            // A single wedge past half a turn would not be convex, and two half-planes could not
            // describe it. An amount of 0.4 ends at 144 degrees and gives wedges of 0 to 90 and 90
            // to 144; an amount of 0 gives none, so nothing is left. One polygon can become up to
            // four.
            for (float a0 = 0; a0 < end; a0 += kPi / 2) {
                const float a1 = std::min(end, a0 + kPi / 2);
                const Vec2 d0(std::sin(a0), std::cos(a0)), d1(std::sin(a1), std::cos(a1));
                // Clockwise of d0: normal (d0.y, -d0.x); anticlockwise of d1: (-d1.y, d1.x).
                auto c = ClipHalfPlane(p.points, centre, Vec2(d0.y, -d0.x));
                if (!c.empty())
                    c = ClipHalfPlane(c, centre, Vec2(-d1.y, d1.x));
                if (!c.empty())
                    out.push_back({std::move(c), p.paint, p.piece});
            }
        }
    }
    polygons = std::move(out);
}

// Sums the cross product of each edge's end points and halves it. The unit square gives 0 + 1 + 1
// + 0 = 2, so an area of 1; an empty list gives 0.
float PolygonArea(const std::vector<Vec2>& p) {
    float a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2 u = p[i], v = p[(i + 1) % p.size()];
        a += u.x * v.y - v.x * u.y;
    }
    return a * 0.5f;
}

}  // namespace tw
