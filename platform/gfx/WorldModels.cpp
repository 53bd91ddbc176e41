// Models of the island's layout: land tiles of the six border kinds, their grass and hole
// surfaces, corner grass, purchase markers, the debug look of tile walls, road pieces, the
// bridge span and the sea. All stand in the unit tile's frame (1 x 1, top at y = 0), so a
// scene scales them with the tile.
#include <glm/gtc/matrix_transform.hpp>

#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/Palette.h"

namespace tw {

namespace {

constexpr Color kSand{0.86f, 0.78f, 0.56f, 1};
constexpr Color kCliff{0.52f, 0.40f, 0.28f, 1};
constexpr Color kKerb{0.93f, 0.90f, 0.80f, 1};
constexpr Color kLine{0.95f, 0.93f, 0.85f, 1};
constexpr Color kConcrete{0.62f, 0.62f, 0.60f, 1};

// Closed sides of a tile model in its own frame.
struct Sides {
    bool front, back, left, right;
};

// A soil slab under the grass with a sandy border on each closed side. The border is a
// raised strip, so the edge of the open island reads from above even at a low angle.
void LandSlab(MeshBuilder& b, Sides closed) {
    b.UseFixed(kCliff);
    b.Stack(
        {{RoundedRect(0.5f, 0.5f, 0.03f, 2), -0.3f}, {RoundedRect(0.5f, 0.5f, 0.03f, 2), -0.02f}});
    b.UseFixed(kSand);
    constexpr float w = 0.07f, h = 0.035f;
    if (closed.front)
        b.Box(Vec3(0, h * 0.5f - 0.02f, 0.5f - w * 0.5f), Vec3(1, h, w));
    if (closed.back)
        b.Box(Vec3(0, h * 0.5f - 0.02f, -0.5f + w * 0.5f), Vec3(1, h, w));
    if (closed.left)
        b.Box(Vec3(-0.5f + w * 0.5f, h * 0.5f - 0.02f, 0), Vec3(w, h, 1));
    if (closed.right)
        b.Box(Vec3(0.5f - w * 0.5f, h * 0.5f - 0.02f, 0), Vec3(w, h, 1));
}

// Unrotated kinds: the closed sides as the tile's model table turns them.
void BuildLandAllClosed(MeshBuilder& b) {
    LandSlab(b, {true, true, true, true});
}
void BuildLandAllOpen(MeshBuilder& b) {
    LandSlab(b, {false, false, false, false});
}
void BuildLandClosed3(MeshBuilder& b) {
    LandSlab(b, {true, false, true, true});
}
void BuildLandClosed2(MeshBuilder& b) {
    LandSlab(b, {false, true, false, true});
}
void BuildLandStrip(MeshBuilder& b) {
    LandSlab(b, {true, true, false, false});
}
void BuildLandClosed1(MeshBuilder& b) {
    LandSlab(b, {true, false, false, false});
}

// The hole's opening, in the tile's frame: room for one grave.
constexpr float kHoleX = 0.12f, kHoleZ = 0.2f;

// Grass covers its tile edge to edge: neighbours meet on the same line, with no strip of the
// dark soil between them to show as a seam.
void BuildLandGrass(MeshBuilder& b) {
    b.Box(Vec3(0, -0.01f, 0), Vec3(1, 0.02f, 1));
}

void BuildLandGrassHole(MeshBuilder& b) {
    const float s = 0.5f;
    b.Box(Vec3(0, -0.01f, (s + kHoleZ) * 0.5f), Vec3(2 * s, 0.02f, s - kHoleZ));
    b.Box(Vec3(0, -0.01f, -(s + kHoleZ) * 0.5f), Vec3(2 * s, 0.02f, s - kHoleZ));
    b.Box(Vec3((s + kHoleX) * 0.5f, -0.01f, 0), Vec3(s - kHoleX, 0.02f, 2 * kHoleZ));
    b.Box(Vec3(-(s + kHoleX) * 0.5f, -0.01f, 0), Vec3(s - kHoleX, 0.02f, 2 * kHoleZ));
}

void BuildLandHole(MeshBuilder& b) {
    // Dark walls and floor just under the cut-out, seen through it.
    b.UseFixed(palette::kPitWall);
    const float d = 0.12f, t = 0.01f;
    b.Box(Vec3(0, -d * 0.5f, kHoleZ), Vec3(2 * kHoleX, d, t));
    b.Box(Vec3(0, -d * 0.5f, -kHoleZ), Vec3(2 * kHoleX, d, t));
    b.Box(Vec3(kHoleX, -d * 0.5f, 0), Vec3(t, d, 2 * kHoleZ));
    b.Box(Vec3(-kHoleX, -d * 0.5f, 0), Vec3(t, d, 2 * kHoleZ));
    b.UseFixed(palette::kPitFloor);
    b.Box(Vec3(0, -d, 0), Vec3(2 * kHoleX, t, 2 * kHoleZ));
}

void BuildGrassTuft(MeshBuilder& b) {
    // A few blades leaning out from the tuft's foot; the darker ones sit behind.
    const Vec3 blades[] = {
        {0, 0, 0}, {0.25f, 0, 0.1f}, {-0.2f, 0, 0.15f}, {0.1f, 0, -0.22f}, {-0.15f, 0, -0.12f}};
    int i = 0;
    for (const Vec3& p : blades) {
        b.UseMaterial(i % 2 ? 0.8f : 1.0f);
        b.Cone(p, 0.09f, 0.45f + 0.1f * static_cast<float>(i % 3), 4);
        ++i;
    }
}

void BuildBuyMarker(MeshBuilder& b) {
    // A flat ring with a plus: "pay here" lying on the ground at the open side.
    b.UseMaterial();
    const int n = 16;
    const auto outer = RegularPolygon(n, 0.5f);
    const auto inner = RegularPolygon(n, 0.4f);
    for (int i = 0; i < n; ++i) {
        const Vec2 a = outer[static_cast<size_t>(i)], c = inner[static_cast<size_t>(i)];
        const Vec2 mid = (a + c) * 0.5f;
        b.SetTransform(glm::translate(Mat4(1), Vec3(mid.x, 0.02f, mid.y)) *
                       glm::rotate(Mat4(1), -std::atan2(mid.y, mid.x), Vec3(0, 1, 0)));
        b.Box(Vec3(0), Vec3(0.1f, 0.04f, 0.22f));
    }
    b.SetTransform(Mat4(1));
    b.Box(Vec3(0, 0.02f, 0), Vec3(0.5f, 0.04f, 0.12f));
    b.Box(Vec3(0, 0.02f, 0), Vec3(0.12f, 0.04f, 0.5f));
}

void BuildWallGizmo(MeshBuilder& b) {
    // An open frame of the unit box: shows where a wall stands without hiding what is
    // behind it.
    const float t = 0.04f;
    for (float y : {-0.5f, 0.5f})
        for (float z : {-0.5f, 0.5f})
            b.Box(Vec3(0, y, z), Vec3(1, t, t));
    for (float x : {-0.5f, 0.5f})
        for (float z : {-0.5f, 0.5f})
            b.Box(Vec3(x, 0, z), Vec3(t, 1, t));
    for (float x : {-0.5f, 0.5f})
        for (float y : {-0.5f, 0.5f})
            b.Box(Vec3(x, y, 0), Vec3(t, t, 1));
    b.Box(Vec3(0), Vec3(1, t, t));
}

// Road centres are turned by the tile with a quarter turn about x first: they are modelled
// flat in their own x-y plane and symmetric in z, so they lie on the ground either way.
void BuildRoadCentre(MeshBuilder& b) {
    b.UseMaterial();
    b.Box(Vec3(0), Vec3(0.24f, 0.24f, 0.02f));
    b.UseFixed(kKerb);
    b.Box(Vec3(0), Vec3(0.26f, 0.26f, 0.012f));
}

void BuildRoadEnd(MeshBuilder& b) {
    b.UseMaterial();
    b.SetTransform(glm::rotate(Mat4(1), glm::radians(90.0f), Vec3(1, 0, 0)));
    b.Cylinder(Vec3(0, -0.01f, 0), 0.12f, 0.02f, 12);
    b.UseFixed(kKerb);
    b.Cylinder(Vec3(0, -0.006f, 0), 0.13f, 0.012f, 12);
}

void BuildRoadSegment(MeshBuilder& b) {
    // One quarter of a tile's width of road along z, with a dashed centre line.
    b.UseMaterial();
    b.Box(Vec3(0, 0.01f, 0), Vec3(0.24f, 0.02f, 1));
    b.UseFixed(kKerb);
    b.Box(Vec3(0.125f, 0.008f, 0), Vec3(0.012f, 0.016f, 1));
    b.Box(Vec3(-0.125f, 0.008f, 0), Vec3(0.012f, 0.016f, 1));
    b.UseFixed(kLine);
    b.Box(Vec3(0, 0.0205f, 0), Vec3(0.015f, 0.001f, 0.45f));
}

// Where the road leaves the island: a straight road on a concrete deck on piers, along +z
// in world units (drawn unscaled, so its dashes keep the tiles' spacing). It starts 3.42
// inside the tile, where the tile's own road stops short of an outside link, and runs
// 56 units out to sea; cars come and go 54 out, where the follow camera never looks.
void BuildRoadCauseway(MeshBuilder& b) {
    constexpr float kInside = 3.42f, kOut = 56.0f, kSegment = 3.42f;
    constexpr float kWidth = 0.24f * 18, kKerbAt = 0.125f * 18;
    const float length = kInside + kOut, mid = (kOut - kInside) * 0.5f;
    b.UseFixed(kConcrete);
    b.Box(Vec3(0, -0.45f, kOut * 0.5f), Vec3(kWidth + 0.8f, 0.9f, kOut));
    for (float z = 4.5f; z < kOut; z += 9.0f)
        for (float x : {-kWidth * 0.5f, kWidth * 0.5f})
            b.Box(Vec3(x, -2.4f, z), Vec3(0.7f, 3.0f, 0.7f));
    b.UseMaterial();
    b.Box(Vec3(0, 0.06f, mid), Vec3(kWidth, 0.12f, length));
    b.UseFixed(kKerb);
    for (float x : {-kKerbAt, kKerbAt})
        b.Box(Vec3(x, 0.048f, mid), Vec3(0.216f, 0.096f, length));
    b.UseFixed(kLine);
    for (float z = -kInside + kSegment * 0.5f; z < kOut; z += kSegment)
        b.Box(Vec3(0, 0.123f, z), Vec3(0.27f, 0.006f, 0.45f * kSegment));
}

void BuildBridgeSpan(MeshBuilder& b) {
    // Planks across a span along x from -0.5 to 0.5, rails along both sides.
    const int planks = 12;
    for (int i = 0; i < planks; ++i) {
        b.UseMaterial(i % 2 ? 0.85f : 1.0f);
        const float x = -0.5f + (static_cast<float>(i) + 0.5f) / planks;
        b.Box(Vec3(x, -0.02f, 0), Vec3(1.0f / planks * 0.9f, 0.04f, 1));
    }
    b.UseMaterial(0.7f);
    for (float z : {-0.47f, 0.47f}) {
        b.Box(Vec3(0, 0.25f, z), Vec3(1, 0.04f, 0.04f));
        for (float x : {-0.45f, -0.15f, 0.15f, 0.45f})
            b.Box(Vec3(x, 0.12f, z), Vec3(0.04f, 0.26f, 0.04f));
    }
    b.UseFixed(palette::kBark);
    for (float x : {-0.3f, 0.3f})
        for (float z : {-0.4f, 0.4f})
            b.Cylinder(Vec3(x, -1.0f, z), 0.04f, 1.0f, 6);
}

void BuildWater(MeshBuilder& b) {
    // A sea of shallow facets in two shades, so it reads as water, not as a flat floor.
    const int n = 12;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < n; ++k) {
            b.UseMaterial(((i * 7 + k * 3) % 5) < 2 ? 0.92f : 1.0f);
            const float x = -0.5f + (static_cast<float>(i) + 0.5f) / n;
            const float z = -0.5f + (static_cast<float>(k) + 0.5f) / n;
            b.Box(Vec3(x, -0.01f, z), Vec3(1.0f / n, 0.02f, 1.0f / n));
        }
}

const bool registered =
    RegisterModel("land_all_closed", BuildLandAllClosed) &&
    RegisterModel("land_all_open", BuildLandAllOpen) &&
    RegisterModel("land_closed3", BuildLandClosed3) &&
    RegisterModel("land_closed2", BuildLandClosed2) &&
    RegisterModel("land_strip", BuildLandStrip) &&
    RegisterModel("land_closed1", BuildLandClosed1) &&
    RegisterModel("land_grass", BuildLandGrass) &&
    RegisterModel("land_grass_hole", BuildLandGrassHole) &&
    RegisterModel("land_hole", BuildLandHole) && RegisterModel("grass_tuft", BuildGrassTuft) &&
    RegisterModel("buy_marker", BuildBuyMarker) && RegisterModel("wall_gizmo", BuildWallGizmo) &&
    RegisterModel("road_centre", BuildRoadCentre) && RegisterModel("road_end", BuildRoadEnd) &&
    RegisterModel("road_segment", BuildRoadSegment) &&
    RegisterModel("road_causeway", BuildRoadCauseway) &&
    RegisterModel("bridge_span", BuildBridgeSpan) && RegisterModel("water", BuildWater);

}  // namespace

}  // namespace tw
