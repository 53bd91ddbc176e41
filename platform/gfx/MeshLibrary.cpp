/*
 * Generates the models' meshes in code and keeps them in one table, looked up by name and then
 * used by index. A build function draws solids through a MeshBuilder; these come down to Triangle
 * and Quad, which place the corners, work out flat normals and append to one mesh that Finish
 * hands over with its bounds. Other files add build functions through RegisterModel, which only
 * queues them. The MeshLibrary constructor runs the built-in functions and then the queued ones,
 * so a model has to be registered before the first call of Instance.
 */
#include "platform/gfx/MeshLibrary.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/gfx/Palette.h"

namespace tw {

namespace {

constexpr float kPi = 3.14159265358979f;

// A zero result means "no usable direction", and Triangle and Quad test for exactly that value.
// Dividing by a vanishing length would put NaN into the normals instead.
Vec3 SafeNormal(Vec3 n) {
    const float len = glm::length(n);
    return len > 1e-12f ? n / len : Vec3(0);
}

// Outlines are drawn in plan: the second coordinate of a Vec2 becomes z, not height.
Vec3 Xz(Vec2 p, float y) {
    return Vec3(p.x, y, p.y);
}

}  // namespace

// --- Builder ------------------------------------------------------------------------------

void MeshBuilder::Triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 da, Vec3 db, Vec3 dc) {
    a = Apply(a), b = Apply(b), c = Apply(c);
    da = ApplyDir(da), db = ApplyDir(db), dc = ApplyDir(dc);
    Vec3 n = SafeNormal(glm::cross(b - a, c - a));
    if (n == Vec3(0))  // flat at weight 0: the blend shape opens it up
        n = SafeNormal(glm::cross((b + db) - (a + da), (c + dc) - (a + da)));
    // Each triangle gets three vertices of its own. Sharing them with a neighbour would force one
    // normal on both faces and lose the flat shading.
    const auto base = static_cast<uint32_t>(mesh_.vertices.size());
    mesh_.vertices.push_back({a, n, tint_, da});
    mesh_.vertices.push_back({b, n, tint_, db});
    mesh_.vertices.push_back({c, n, tint_, dc});
    mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2});
}

void MeshBuilder::Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 da, Vec3 db, Vec3 dc, Vec3 dd) {
    {
        // A bent quad (a side between unlike outlines) is two flat triangles.
        const Vec3 n1 = SafeNormal(glm::cross(Apply(b) - Apply(a), Apply(c) - Apply(a)));
        const Vec3 n2 = SafeNormal(glm::cross(Apply(c) - Apply(a), Apply(d) - Apply(a)));
        // A dot product of 0.99999 is a bend of about a quarter of a degree. A half with no area
        // has no normal to compare, so such a quad goes on to the diagonal method below.
        if (n1 != Vec3(0) && n2 != Vec3(0) && glm::dot(n1, n2) < 0.99999f) {
            // Triangle applies the transform itself, so it gets the corners as they came in;
            // passing placed ones would transform them twice.
            Triangle(a, b, c, da, db, dc);
            Triangle(a, c, d, da, dc, dd);
            return;
        }
    }
    a = Apply(a), b = Apply(b), c = Apply(c), d = Apply(d);
    da = ApplyDir(da), db = ApplyDir(db), dc = ApplyDir(dc), dd = ApplyDir(dd);
    // The diagonals' cross product is the quad's normal even when one corner triangle is thin.
    Vec3 n = SafeNormal(glm::cross(c - a, d - b));
    // The quad has no area at weight 0, so the normal comes from its shape at full weight.
    if (n == Vec3(0))
        n = SafeNormal(glm::cross((c + dc) - (a + da), (d + dd) - (b + db)));
    const auto base = static_cast<uint32_t>(mesh_.vertices.size());
    mesh_.vertices.push_back({a, n, tint_, da});
    mesh_.vertices.push_back({b, n, tint_, db});
    mesh_.vertices.push_back({c, n, tint_, dc});
    mesh_.vertices.push_back({d, n, tint_, dd});
    mesh_.indices.insert(mesh_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Joins corner i of each level to corner i of the next, so the outlines need matching corner order
// as well as count. They must run from +x towards +z: for corners (1, -1) and (1, 1) the side quad
// then gets the normal +x, outwards. The reverse order would turn the solid inside out. The caps
// are fans from corner 0, which suits convex outlines.
void MeshBuilder::Stack(const std::vector<Level>& levels) {
    assert(levels.size() >= 2 && "a stacked solid needs at least two levels");
    const size_t n = levels[0].outline.size();
    for ([[maybe_unused]] auto& l : levels)
        assert(l.outline.size() == n && "every level of a stack needs the same corner count");
    // Bottom cap faces -y: counter-clockwise from above is clockwise from below.
    const auto& first = levels.front();
    for (size_t i = 1; i + 1 < n; ++i)
        Triangle(Xz(first.outline[0], first.y), Xz(first.outline[i], first.y),
                 Xz(first.outline[i + 1], first.y));
    for (size_t k = 0; k + 1 < levels.size(); ++k) {
        const auto& lo = levels[k];
        const auto& hi = levels[k + 1];
        for (size_t i = 0; i < n; ++i) {
            // The modulo joins the last corner back to the first and closes the side wall.
            const size_t j = (i + 1) % n;
            const Vec3 b0 = Xz(lo.outline[i], lo.y), b1 = Xz(lo.outline[j], lo.y);
            const Vec3 t0 = Xz(hi.outline[i], hi.y), t1 = Xz(hi.outline[j], hi.y);
            Quad(b0, t0, t1, b1);
        }
    }
    TopFace(levels.back().outline, levels.back().y);
}

// Takes the outline's corners in reverse compared with the bottom cap, which turns the normal to
// +y.
void MeshBuilder::TopFace(const std::vector<Vec2>& outline, float y) {
    for (size_t i = 1; i + 1 < outline.size(); ++i)
        Triangle(Xz(outline[0], y), Xz(outline[i + 1], y), Xz(outline[i], y));
}

// The apex sits over x = 0, z = 0 whatever the outline, so a pyramid elsewhere is moved with the
// transform, as Cone does. y1 must lie above y0, or the sides face inwards.
void MeshBuilder::Pyramid(const std::vector<Vec2>& outline, float y0, float y1) {
    const size_t n = outline.size();
    for (size_t i = 1; i + 1 < n; ++i)
        Triangle(Xz(outline[0], y0), Xz(outline[i], y0), Xz(outline[i + 1], y0));
    const Vec3 apex(0, y1, 0);
    for (size_t i = 0; i < n; ++i)
        Triangle(Xz(outline[i], y0), apex, Xz(outline[(i + 1) % n], y0));
}

// `size` is the full extent: centre 0 and size 1 span -0.5 to 0.5. The corners are listed from +x
// towards +z, the order that makes the sides face out.
void MeshBuilder::Box(Vec3 centre, Vec3 size) {
    const Vec3 h = size * 0.5f;
    const std::vector<Vec2> rect = {
        {centre.x + h.x, centre.z - h.z},
        {centre.x + h.x, centre.z + h.z},
        {centre.x - h.x, centre.z + h.z},
        {centre.x - h.x, centre.z - h.z},
    };
    Prism(rect, centre.y - h.y, centre.y + h.y);
}

void MeshBuilder::Cylinder(Vec3 base, float radius, float height, int sides) {
    auto outline = RegularPolygon(sides, radius);
    for (auto& p : outline)
        p += Vec2(base.x, base.z);
    Prism(outline, base.y, base.y + height);
}

void MeshBuilder::Cone(Vec3 base, float radius, float height, int sides) {
    // The shift is multiplied on the right, so `base` is read in the caller's own frame, and the
    // saved transform is put back for the solids that follow.
    const Mat4 saved = transform_;
    transform_ = saved * glm::translate(Mat4(1), base);
    Pyramid(RegularPolygon(sides, radius), 0, height);
    transform_ = saved;
}

// Needs at least two rings: one fan of triangles around each pole and quads between. Four rings
// put latitudes at -90, -45, 0, 45 and 90 degrees. The "sphere" model, 8 rings by 12 segments, has
// 24 pole triangles and 72 quads, 168 triangles together.
void MeshBuilder::Sphere(Vec3 c, float radius, int rings, int segments) {
    // A ring per latitude; the bands between rings wind like a stack's sides, and the
    // bands touching a pole become triangles.
    auto point = [&](int ring, int seg) {
        // The segment number wraps before the angle is computed, so the last segment ends on
        // exactly the same points as the first begins with; cos and sin of a full turn could
        // differ by a rounding error and leave a crack.
        const float lat = -kPi / 2 + kPi * static_cast<float>(ring) / static_cast<float>(rings);
        const float lon =
            2 * kPi * static_cast<float>(seg % segments) / static_cast<float>(segments);
        return c + radius * Vec3(std::cos(lat) * std::cos(lon), std::sin(lat),
                                 std::cos(lat) * std::sin(lon));
    };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            const Vec3 b0 = point(r, s), b1 = point(r, s + 1);
            const Vec3 t0 = point(r + 1, s), t1 = point(r + 1, s + 1);
            if (r == 0)
                Triangle(point(0, 0), t0, t1);
            else if (r == rings - 1)
                Triangle(b0, point(rings, 0), b1);
            else
                Quad(b0, t0, t1, b1);
        }
    }
}

// Moves the mesh out and leaves an empty one behind. A mesh without vertices keeps its default
// bounds.
MeshData MeshBuilder::Finish() {
    MeshData out = std::move(mesh_);
    if (!out.vertices.empty()) {
        out.boundsMin = out.boundsMax = out.vertices[0].position;
        for (auto& v : out.vertices) {
            // Both ends of the blend go into the bounds. A vertex moves along the straight line
            // between them, so the box holds it at each weight from 0 to 100, the range
            // drawnBlendWeight clamps to.
            for (Vec3 p : {v.position, v.position + v.blendDelta}) {
                out.boundsMin = glm::min(out.boundsMin, p);
                out.boundsMax = glm::max(out.boundsMax, p);
            }
            out.hasBlendShape |= v.blendDelta != Vec3(0);
        }
    }
    mesh_ = MeshData{};
    return out;
}

std::vector<Vec2> RegularPolygon(int n, float radius, float phaseDegrees) {
    std::vector<Vec2> out;
    out.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float a =
            glm::radians(phaseDegrees) + 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        out.emplace_back(radius * std::cos(a), radius * std::sin(a));
    }
    return out;
}

// Returns 4 * (steps + 1) corners whatever the radius, so rectangles with equal steps can be
// levels of one stack; 3 steps give 16. `steps` divides, so it must be at least 1, and the radius
// should not exceed either half size.
std::vector<Vec2> RoundedRect(float hx, float hz, float radius, int steps) {
    std::vector<Vec2> out;
    const Vec2 centres[4] = {{hx - radius, -hz + radius},
                             {hx - radius, hz - radius},
                             {-hx + radius, hz - radius},
                             {-hx + radius, -hz + radius}};
    for (int corner = 0; corner < 4; ++corner) {
        // Corner 0 is at (+x, -z) and sweeps from -90 to 0 degrees, and each next corner starts
        // where the last one ended, which keeps the whole outline in one direction.
        const float start = -kPi / 2 + static_cast<float>(corner) * kPi / 2;
        for (int s = 0; s <= steps; ++s) {
            const float a = start + (kPi / 2) * static_cast<float>(s) / static_cast<float>(steps);
            out.push_back(centres[corner] + radius * Vec2(std::cos(a), std::sin(a)));
        }
    }
    return out;
}

// --- The models ---------------------------------------------------------------------------

namespace {

Mat4 Place(Vec3 position, Vec3 eulerDegrees = Vec3(0), Vec3 scale = Vec3(1)) {
    Mat4 m = glm::translate(Mat4(1), position);
    m *= glm::mat4_cast(Euler(eulerDegrees));
    return glm::scale(m, scale);
}

std::vector<Vec2> Scaled(std::vector<Vec2> outline, Vec2 s) {
    for (auto& p : outline)
        p *= s;
    return outline;
}

void BuildTile(MeshBuilder& b) {
    // Rounded corners in plan and a bevel along the top edge, so neighbouring tiles read
    // as separate slabs.
    b.Stack({{RoundedRect(0.5f, 0.5f, 0.08f, 3), -0.25f},
             {RoundedRect(0.5f, 0.5f, 0.08f, 3), -0.04f},
             {RoundedRect(0.47f, 0.47f, 0.06f, 3), 0}});
}

// The parts overlap so no gap shows: the trunk ends at 1.0 inside the lower cone (0.7 to 2.0), and
// the upper cone starts at 1.4 and peaks at 2.6.
void BuildTree(MeshBuilder& b) {
    b.UseFixed(palette::kBark);
    b.Cylinder(Vec3(0), 0.14f, 1.0f, 6);
    b.UseMaterial(0.85f);
    b.Cone(Vec3(0, 0.7f, 0), 0.85f, 1.3f, 7);
    b.UseMaterial(1.0f);
    b.Cone(Vec3(0, 1.4f, 0), 0.65f, 1.2f, 7);
}

// The three outlines have six corners each, paired by position. Their shapes differ, so side quads
// can be bent, and Quad splits those into two facets.
void BuildRock(MeshBuilder& b) {
    const std::vector<Vec2> base = {{0.62f, 0.05f}, {0.3f, 0.55f},   {-0.25f, 0.5f},
                                    {-0.6f, 0.1f},  {-0.4f, -0.45f}, {0.2f, -0.55f}};
    const std::vector<Vec2> mid = {{0.5f, 0.1f},  {0.25f, 0.45f}, {-0.2f, 0.45f},
                                   {-0.5f, 0.0f}, {-0.3f, -0.4f}, {0.25f, -0.42f}};
    const std::vector<Vec2> top = {{0.22f, 0.08f}, {0.08f, 0.22f},  {-0.12f, 0.18f},
                                   {-0.22f, 0.0f}, {-0.1f, -0.18f}, {0.12f, -0.15f}};
    b.Stack({{base, 0}, {mid, 0.45f}, {top, 0.75f}});
    b.UseMaterial(0.8f);
    b.SetTransform(Place(Vec3(0.55f, 0, -0.35f), Vec3(0, 40, 0), Vec3(0.45f)));
    b.Stack({{base, 0}, {mid, 0.45f}, {top, 0.75f}});
    b.SetTransform(Mat4(1));
}

void BuildMarble(MeshBuilder& b) {
    // A cut block with a chamfered top: marble reads as a bright, hard-edged shape next to
    // the round, dark stone.
    b.Stack({{RoundedRect(0.5f, 0.4f, 0.02f, 1), 0},
             {RoundedRect(0.5f, 0.4f, 0.02f, 1), 0.6f},
             {RoundedRect(0.32f, 0.22f, 0.02f, 1), 0.85f}});
    b.UseMaterial(0.9f);
    // Stands on the block's top at 0.85. Its corners lie 0.2 from its centre, so at x = 0.1 it
    // reaches at most 0.3 and stays within the top's half width of 0.32 at any turn.
    b.SetTransform(Place(Vec3(0.1f, 0.85f, 0), Vec3(0, 25, 0)));
    b.Pyramid(RegularPolygon(4, 0.2f, 45), 0, 0.3f);
    b.SetTransform(Mat4(1));
}

std::vector<Vec2> CoffinOutline(float s) {
    return Scaled({{-0.22f, -1.0f},
                   {0.22f, -1.0f},
                   {0.36f, 0.45f},
                   {0.24f, 1.0f},
                   {-0.24f, 1.0f},
                   {-0.36f, 0.45f}},
                  Vec2(s));
}

void BuildCoffin(MeshBuilder& b) {
    b.Prism(CoffinOutline(1), 0, 0.4f);
    b.UseMaterial(0.75f);
    // The lid uses the same outline 5% larger, so it overhangs the box: 0.378 against 0.36 at the
    // widest point.
    b.Prism(CoffinOutline(1.05f), 0.4f, 0.5f);
    b.UseFixed(palette::kBrass);
    b.Box(Vec3(0, 0.53f, 0.35f), Vec3(0.08f, 0.06f, 0.7f));
    b.Box(Vec3(0, 0.53f, 0.5f), Vec3(0.38f, 0.06f, 0.08f));
}

void BuildTombstone(MeshBuilder& b) {
    b.UseMaterial(0.7f);
    b.Box(Vec3(0, 0.08f, 0), Vec3(0.9f, 0.16f, 0.4f));
    // The slab's face is drawn in the (x, height) plane and turned upright.
    std::vector<Vec2> face = {{0.33f, 0.1f}};
    for (int i = 0; i <= 6; ++i) {
        const float a = kPi * static_cast<float>(i) / 6;
        face.emplace_back(0.33f * std::cos(a), 0.8f + 0.33f * std::sin(a));
    }
    face.emplace_back(-0.33f, 0.1f);
    b.UseMaterial(1.0f);
    b.SetTransform(Place(Vec3(0), Vec3(-90, 0, 0)));
    b.Prism(face, -0.07f, 0.07f);
    b.SetTransform(Mat4(1));
    b.UseFixed(palette::kEngraving);
    // Spans z from -0.085 to -0.065 across the slab's face at -0.07, so it stands out by 0.015 and
    // does not share a plane with it.
    b.Box(Vec3(0, 0.85f, -0.075f), Vec3(0.08f, 0.36f, 0.02f));
    b.Box(Vec3(0, 0.92f, -0.075f), Vec3(0.26f, 0.07f, 0.02f));
}

void BuildBoat(MeshBuilder& b) {
    const std::vector<Vec2> keel = {{0, -1.4f}, {0.3f, -0.9f}, {0.3f, 1.0f},
                                    {0, 1.5f},  {-0.3f, 1.0f}, {-0.3f, -0.9f}};
    const std::vector<Vec2> rim = {{0, -1.9f}, {0.75f, -1.1f}, {0.75f, 1.2f},
                                   {0, 2.0f},  {-0.75f, 1.2f}, {-0.75f, -1.1f}};
    b.Stack({{keel, 0}, {rim, 0.6f}});
    b.UseFixed(palette::kDeck);
    // The hull's stack already closes with a top face at 0.6; the deck's surface is 0.02 higher,
    // so the two do not flicker against each other.
    b.Prism(Scaled(rim, Vec2(0.85f, 0.9f)), 0.6f, 0.62f);
    b.UseMaterial(0.7f);
    b.Box(Vec3(0, 0.75f, 0.2f), Vec3(1.3f, 0.08f, 0.35f));
}

void BuildWorker(MeshBuilder& b) {
    b.UseFixed(palette::kTrousers);
    b.Box(Vec3(-0.13f, 0.4f, 0), Vec3(0.18f, 0.8f, 0.22f));
    b.Box(Vec3(0.13f, 0.4f, 0), Vec3(0.18f, 0.8f, 0.22f));
    b.UseMaterial();
    // Starts at 0.78, just below the top of the legs at 0.8, so the joint stays closed. The head's
    // lowest point, 1.65 - 0.2, meets the torso's top at 1.45.
    b.Stack({{RegularPolygon(8, 0.26f, 22.5f), 0.78f}, {RegularPolygon(8, 0.3f, 22.5f), 1.45f}});
    b.Box(Vec3(-0.36f, 1.1f, 0), Vec3(0.12f, 0.62f, 0.14f));
    b.Box(Vec3(0.36f, 1.1f, 0), Vec3(0.12f, 0.62f, 0.14f));
    b.UseFixed(palette::kSkin);
    b.Sphere(Vec3(0, 1.65f, 0), 0.2f, 5, 8);
    // A cap with its peak to the front shows which way the worker faces.
    b.UseFixed(palette::kCap);
    b.Cylinder(Vec3(0, 1.74f, 0), 0.21f, 0.12f, 8);
    b.Box(Vec3(0, 1.76f, 0.22f), Vec3(0.3f, 0.04f, 0.18f));
}

void BuildGrave(MeshBuilder& b) {
    // A raised bed of soil around a pit whose floor sinks with blend shape 0 (weight 0:
    // untouched ground, 100: dug out). It stands on the tile, so the pit and a coffin
    // lowered into it show without cutting the tile. The pit walls stay upright at any
    // depth, so their flat normals hold for every weight. No bottom: it lies on the ground.
    b.SetOpen();
    const float bx = 0.85f, bz = 1.4f;  // foot of the bed, half sizes
    const float ox = 0.75f, oz = 1.3f;  // top of the bed
    const float ix = 0.5f, iz = 1.05f;  // the pit
    const float h = 0.45f;              // height of the bed
    const float rest = h - 0.004f;      // the floor just below the rim: nothing dug
    // Full travel of the floor: from 0.446 down to 0.03, a delta of -0.416. At weight 50 the floor
    // is at 0.238. The 0.004 left at rest gives the walls some height at weight 0, so their
    // normals come from real area.
    const Vec3 sink(0, 0.03f - rest, 0);
    const std::vector<Vec2> foot = {{bx, -bz}, {bx, bz}, {-bx, bz}, {-bx, -bz}};
    const std::vector<Vec2> top = {{ox, -oz}, {ox, oz}, {-ox, oz}, {-ox, -oz}};
    b.UseMaterial(0.85f);
    for (size_t i = 0; i < 4; ++i) {
        const size_t j = (i + 1) % 4;
        b.Quad({foot[i].x, 0, foot[i].y}, {top[i].x, h, top[i].y}, {top[j].x, h, top[j].y},
               {foot[j].x, 0, foot[j].y});
    }
    b.UseMaterial();
    b.Quad({-ox, h, -oz}, {-ix, h, -iz}, {ix, h, -iz}, {ox, h, -oz});
    b.Quad({ox, h, -oz}, {ix, h, -iz}, {ix, h, iz}, {ox, h, oz});
    b.Quad({ox, h, oz}, {ix, h, iz}, {-ix, h, iz}, {-ox, h, oz});
    b.Quad({-ox, h, oz}, {-ix, h, iz}, {-ix, h, -iz}, {-ox, h, -oz});
    b.UseFixed(palette::kPitWall);
    const Vec3 c[4] = {{-ix, 0, -iz}, {ix, 0, -iz}, {ix, 0, iz}, {-ix, 0, iz}};
    const Vec3 rim(0, h, 0), floor(0, rest, 0);
    for (int i = 0; i < 4; ++i) {
        // Only the two lower corners of a wall carry the sink delta; the rim stays fixed, so the
        // wall stretches downwards as the floor drops.
        const Vec3 p = c[i], q = c[(i + 1) % 4];
        // Faces into the pit: clockwise seen from inside is top p, bottom p, bottom q, top q.
        b.Quad(p + rim, p + floor, q + floor, q + rim, Vec3(0), sink, sink, Vec3(0));
    }
    b.UseFixed(palette::kPitFloor);
    // The corners are taken in reverse (0, 3, 2, 1) so the floor faces up, and all four sink
    // alike, so it stays level.
    b.Quad(c[0] + floor, c[3] + floor, c[2] + floor, c[1] + floor, sink, sink, sink, sink);
}

void BuildCoin(MeshBuilder& b) {
    // The turn lays the coin's axis along z, and the 0.04 shift centres its 0.08 thickness on z =
    // 0. Lifted by its radius of 0.3, the rim touches the ground.
    b.SetTransform(Place(Vec3(0, 0.3f, 0.04f), Vec3(-90, 0, 0)));
    b.Cylinder(Vec3(0), 0.3f, 0.08f, 12);
    b.UseMaterial(0.8f);
    b.Cylinder(Vec3(0, 0.08f, 0), 0.2f, 0.015f, 12);
    b.SetTransform(Mat4(1));
}

void BuildPlank(MeshBuilder& b) {
    b.Box(Vec3(0, 0.04f, 0), Vec3(0.28f, 0.08f, 1.2f));
}

void BuildLog(MeshBuilder& b) {
    // Eight sides with a flat one underneath, resting on the ground.
    const float r = 0.18f;
    // The centre is lifted by the distance to a flat side, 0.18 * cos(22.5 degrees), about 0.166,
    // not by the radius, which would leave the log floating. The shift of -0.6 centres its length
    // of 1.2.
    b.SetTransform(Place(Vec3(0, r * std::cos(kPi / 8), -0.6f), Vec3(90, 0, 0)));
    b.Prism(RegularPolygon(8, r, 22.5f), 0, 1.2f);
    b.SetTransform(Mat4(1));
}

void BuildBrick(MeshBuilder& b) {
    b.Stack({{RoundedRect(0.3f, 0.18f, 0.02f, 1), 0},
             {RoundedRect(0.3f, 0.18f, 0.02f, 1), 0.22f},
             {RoundedRect(0.26f, 0.14f, 0.02f, 1), 0.28f}});
}

void BuildBody(MeshBuilder& b) {
    // A wrapped body lying along z, head at +z.
    const float y = 0.24f * std::cos(kPi / 8);  // the wide end's flat side on the ground
    b.SetTransform(Place(Vec3(0, y, -0.8f), Vec3(90, 0, 0)));
    b.Stack({{RegularPolygon(8, 0.14f, 22.5f), 0}, {RegularPolygon(8, 0.24f, 22.5f), 1.1f}});
    b.SetTransform(Mat4(1));
    b.Sphere(Vec3(0, y, 0.52f), 0.19f, 4, 8);
}

void BuildChest(MeshBuilder& b) {
    b.Box(Vec3(0, 0.3f, 0), Vec3(1.0f, 0.6f, 0.65f));
    // Half an ellipse that fits the box: its half width 0.325 is half the depth of 0.65, and its
    // ends lie at the box's top, 0.6. The turn below runs the lid's length along x, matching the
    // box's width of 1.
    std::vector<Vec2> arch;
    for (int i = 0; i <= 6; ++i) {
        const float a = kPi * static_cast<float>(i) / 6;
        arch.emplace_back(0.325f * std::cos(a), 0.6f + 0.2f * std::sin(a));
    }
    b.UseMaterial(0.8f);
    b.SetTransform(Place(Vec3(0), Vec3(-90, 90, 0)));
    b.Prism(arch, -0.5f, 0.5f);
    b.SetTransform(Mat4(1));
    b.UseFixed(palette::kBrass);
    b.Box(Vec3(0, 0.45f, -0.33f), Vec3(0.16f, 0.2f, 0.03f));
}

void BuildMachine(MeshBuilder& b) {
    b.Box(Vec3(0, 0.75f, 0), Vec3(2.0f, 1.5f, 1.6f));
    b.UseMaterial(0.7f);
    // The roof's lower edge reaches 0.1 beyond the body on each side: half sizes 1.1 by 0.9 over
    // 1.0 by 0.8.
    b.Stack({{RoundedRect(1.1f, 0.9f, 0.02f, 1), 1.5f}, {RoundedRect(0.9f, 0.7f, 0.02f, 1), 1.8f}});
    b.UseFixed(palette::kIron);
    b.Cylinder(Vec3(0.55f, 1.8f, 0.3f), 0.18f, 1.0f, 8);
    b.Box(Vec3(0, 0.6f, -0.81f), Vec3(1.0f, 0.7f, 0.04f));
}

void BuildArrow(MeshBuilder& b) {
    // A pointer hovering over its target: the tip touches y = 0.
    b.Box(Vec3(0, 1.1f, 0), Vec3(0.18f, 0.7f, 0.18f));
    // Turned over rather than built with a negative height, which would make the sides face
    // inwards. The base is at 0.75 and the tip at 0.75 - 0.75 = 0.
    b.SetTransform(Place(Vec3(0, 0.75f, 0), Vec3(180, 0, 0)));
    b.Pyramid(RegularPolygon(4, 0.35f, 45), 0, 0.75f);
    b.SetTransform(Mat4(1));
}

void BuildCar(MeshBuilder& b) {
    b.Box(Vec3(0, 0.45f, 0), Vec3(1.0f, 0.4f, 2.0f));
    b.UseMaterial(0.8f);
    b.Stack(
        {{RoundedRect(0.48f, 0.6f, 0.02f, 1), 0.65f}, {RoundedRect(0.42f, 0.45f, 0.02f, 1), 1.0f}});
    b.UseFixed(palette::kTyre);
    // The turned cylinder grows from its base towards +x, hence the uneven offsets: -0.5 to -0.44
    // on one side and 0.44 to 0.5 on the other, both flush with the body.
    for (float x : {-0.5f, 0.44f})
        for (float z : {-0.65f, 0.65f}) {
            b.SetTransform(Place(Vec3(x, 0.25f, z), Vec3(0, 0, -90)));
            b.Cylinder(Vec3(0), 0.25f, 0.06f, 8);
        }
    b.SetTransform(Mat4(1));
}

void BuildBridge(MeshBuilder& b) {
    for (int i = 0; i < 8; ++i) {
        b.UseMaterial(i % 2 ? 0.85f : 1.0f);
        // Boards 0.23 wide at a spacing of 0.25 leave gaps of 0.02, and their tops lie at y = 0.
        // The eight run from -0.99 to 0.99 in z.
        b.Box(Vec3(0, -0.05f, -0.875f + 0.25f * static_cast<float>(i)), Vec3(1.2f, 0.1f, 0.23f));
    }
    b.UseMaterial(0.7f);
    for (float x : {-0.55f, 0.55f}) {
        b.Box(Vec3(x, 0.35f, 0), Vec3(0.08f, 0.08f, 2.0f));
        for (float z : {-0.9f, 0.0f, 0.9f})
            b.Box(Vec3(x, 0.15f, z), Vec3(0.08f, 0.4f, 0.08f));
    }
}

void BuildFence(MeshBuilder& b) {
    for (float x : {-0.45f, 0.0f, 0.45f})
        b.Box(Vec3(x, 0.4f, 0), Vec3(0.08f, 0.8f, 0.08f));
    // The rails are 1.0 long, past the outer posts, so fences placed one unit apart along x meet
    // end to end.
    b.UseMaterial(0.85f);
    for (float y : {0.3f, 0.62f})
        b.Box(Vec3(0, y, 0), Vec3(1.0f, 0.08f, 0.04f));
}

// The list lives inside a function because RegisterModel runs while other files' constants are
// being initialised, when a list at namespace scope might not be constructed yet.
std::vector<std::pair<const char*, ModelBuildFn>>& ExtraModels() {
    static std::vector<std::pair<const char*, ModelBuildFn>> models;
    return models;
}

}  // namespace

// Only the name's pointer is stored, so the text must outlive the library's construction, as a
// literal does. The result is true so that calls can initialise a constant and be chained with &&,
// where a false would skip the rest.
bool RegisterModel(const char* name, ModelBuildFn build) {
    ExtraModels().emplace_back(name, build);
    return true;
}

MeshLibrary::MeshLibrary() {
    const std::pair<const char*, ModelBuildFn> builtIn[] = {
        {"box", [](MeshBuilder& b) { b.Box(Vec3(0), Vec3(1)); }},
        {"cylinder", [](MeshBuilder& b) { b.Cylinder(Vec3(0, -0.5f, 0), 0.5f, 1, 16); }},
        {"cone", [](MeshBuilder& b) { b.Cone(Vec3(0, -0.5f, 0), 0.5f, 1, 16); }},
        {"sphere", [](MeshBuilder& b) { b.Sphere(Vec3(0), 0.5f, 8, 12); }},
        {"tile", BuildTile},
        {"tree", BuildTree},
        {"rock", BuildRock},
        {"marble", BuildMarble},
        {"coffin", BuildCoffin},
        {"tombstone", BuildTombstone},
        {"boat", BuildBoat},
        {"worker", BuildWorker},
        {"grave", BuildGrave},
        {"coin", BuildCoin},
        {"plank", BuildPlank},
        {"log", BuildLog},
        {"brick", BuildBrick},
        {"body", BuildBody},
        {"chest", BuildChest},
        {"machine", BuildMachine},
        {"arrow", BuildArrow},
        {"car", BuildCar},
        {"bridge", BuildBridge},
        {"fence", BuildFence},
    };
    // A model's index is its place in meshes_, so the order of these calls fixes it. The built-in
    // models come first ("box" is 0, "fence" 23), and registered ones do not shift them.
    auto add = [this](const char* name, ModelBuildFn build) {
        assert(Find(name) < 0 && "two models share a name");
        MeshBuilder b(name);
        build(b);
        meshes_.push_back(b.Finish());
        nameList_ += (nameList_.empty() ? "" : ", ") + std::string(name);
    };
    for (auto& [name, build] : builtIn)
        add(name, build);
    // Registered from other files, sorted so the index order does not hang on link order.
    auto extra = ExtraModels();
    // The string_view makes this compare the text; two plain char pointers would be ordered by
    // address.
    std::sort(extra.begin(), extra.end(),
              [](const auto& a, const auto& b) { return std::string_view(a.first) < b.first; });
    for (auto& [name, build] : extra)
        add(name, build);
}

// The first call builds every model, and later calls return the same table.
const MeshLibrary& MeshLibrary::Instance() {
    static const MeshLibrary library;
    return library;
}

// A linear search comparing text, with -1 for an unknown name. The constructor also uses it on the
// half-filled table to catch duplicates.
int MeshLibrary::Find(std::string_view name) const {
    for (size_t i = 0; i < meshes_.size(); ++i)
        if (meshes_[i].name == name)
            return static_cast<int>(i);
    return -1;
}

}  // namespace tw
