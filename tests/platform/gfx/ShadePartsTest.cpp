// The plan of where the main pass reads the shadow map must never leave out a pixel a shadow
// falls on (that pixel would show sunlit), and should leave out most of the sunny ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/gfx/ShadeParts.h"
#include "platform/gfx/View.h"

namespace tw::test {
namespace {

const Vec3 kLight = glm::normalize(Euler(50, -35, 0) * kForward);

WorldBox Box(Vec3 min, Vec3 max) {
    return {min, max};
}

// The follow camera of the levels over the origin, on an upright phone.
Mat4 FollowView() {
    ViewPose v;
    v.position = Vec3(0, 34, -24);
    v.rotation = Euler(55, 0, 0);
    return ProjectionMatrix(v, 1080.0f / 1920) * ViewMatrix(v);
}

bool Inside(const WorldBox& b, Vec3 p) {
    return p.x >= b.min.x && p.x <= b.max.x && p.y >= b.min.y && p.y <= b.max.y && p.z >= b.min.z &&
           p.z <= b.max.z;
}

bool InClip(const Vec4& c, float x, float z) {
    return x >= c.x && x <= c.z && z >= c.y && z <= c.w;
}

TEST(ShadePartsTest, EveryPointAShadowReachesLiesInTheCastersReach) {
    struct Case {
        const char* name;
        WorldBox caster;
        float floor;
    };
    const Case cases[] = {
        {"a tree on the ground", Box({-0.8f, 0, -0.8f}, {0.8f, 3.5f, 0.8f}), -0.7f},
        {"a tall thin post", Box({4, 0, 4}, {4.1f, 6, 4.1f}), -0.7f},
        {"a boat half under the sea", Box({-3, -1, 10}, {3, 1.2f, 12}), -0.7f},
        {"a tile, shading the sea past its sides", Box({-9, -1.8f, -9}, {9, 0.09f, 9}), -0.7f},
        {"the sea itself", Box({-400, -0.7f, -400}, {400, -0.6f, 400}), -0.7f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        WorldBox reach[kMostReach];
        const int n = ShadowReach(k.caster, kLight, k.floor, 0, reach);
        const WorldBox& c = k.caster;
        const bool slab = IsSlab(c);
        const Vec3 size = c.max - c.min;
        // Every point of the caster's box, carried along the light down to the floor.
        int checked = 0;
        for (float fx = 0; fx <= 1; fx += 0.125f)
            for (float fy = 0; fy <= 1; fy += 0.125f)
                for (float fz = 0; fz <= 1; fz += 0.125f) {
                    const Vec3 q = c.min + size * Vec3(fx, fy, fz);
                    for (float t = 0; q.y + kLight.y * t >= k.floor; t += 0.05f) {
                        const Vec3 p = q + kLight * t;
                        // Under a slab and inside its sides a point is hidden by it, but
                        // where a rounded corner leaves it in view.
                        const float corner = 0.1f * std::min(size.x, size.z);
                        const bool under =
                            p.x >= c.min.x && p.x <= c.max.x && p.z >= c.min.z && p.z <= c.max.z;
                        const bool inCorner = (p.x < c.min.x + corner || p.x > c.max.x - corner) &&
                                              (p.z < c.min.z + corner || p.z > c.max.z - corner);
                        if (slab && under && (!inCorner || t == 0))
                            continue;
                        ++checked;
                        bool in = false;
                        for (int i = 0; i < n; ++i)
                            in |= Inside(reach[i], p);
                        ASSERT_TRUE(in) << "a shadow at " << p.x << ", " << p.y << ", " << p.z
                                        << " outside the reach";
                    }
                }
        EXPECT_GT(checked, 0);
    }
    // A caster wholly under the floor reaches nothing that shows.
    WorldBox reach[kMostReach];
    EXPECT_EQ(ShadowReach(Box({0, -5, 0}, {1, -4, 1}), kLight, -0.7f, 0, reach), 0);
}

TEST(ShadePartsTest, WhatCanShadeWhat) {
    const WorldBox tile = Box({-9, -1.8f, -9}, {9, 0.09f, 9});
    const WorldBox neighbour = Box({9, -1.8f, -9}, {27, 0.09f, 9});
    const WorldBox grass = Box({-9, -0.12f, -9}, {9, 0, 9});
    const WorldBox sea = Box({-400, -0.7f, -400}, {400, -0.6f, 400});
    const WorldBox tree = Box({-1, 0, -1}, {1, 3.5f, 1});
    const WorldBox rock = Box({3, 0, 3}, {4, 0.8f, 4});
    const WorldBox everywhere = Box(Vec3(-1000), Vec3(1000));
    struct Case {
        const char* name;
        WorldBox caster, receiver;
        bool shades;
    };
    const Case cases[] = {
        {"a tree shades itself", tree, tree, true},
        {"a tile does not shade itself", tile, tile, false},
        {"a tree shades the grass under it", tree, grass, true},
        {"a tree shades a rock", tree, rock, true},
        {"a tile shades the sea beside it", tile, sea, true},
        {"a tile's raised border shades the grass next to it", neighbour, grass, true},
        {"a tile does not shade its neighbour's top", neighbour, tile, false},
        {"the grass does not shade a tree standing on it", grass, tree, false},
        {"the sea shades nothing above it", sea, tile, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(CanShade(k.caster, everywhere, k.receiver), k.shades) << k.name;
    EXPECT_FALSE(CanShade(tree, Box({50, 0, 50}, {52, 1, 52}), rock))
        << "a reach that misses the receiver";
}

TEST(ShadePartsTest, TheGroundIsCutSoOnlyWhereABoxShadowFallsIsRead) {
    // A wide ground that casts nothing, and a box standing on it near the middle.
    const WorldBox ground = Box({-30, -1, -30}, {30, 0, 30});
    const WorldBox box = Box({-0.75f, 0, -0.75f}, {0.75f, 3, 0.75f});
    const std::vector<WorldBox> casters = {box};
    const std::vector<WorldBox> receivers = {ground, box};
    std::vector<ShadePiece> pieces;
    PlanShading(casters, receivers, kLight, 0.1f, 1.0f, FollowView(), pieces);

    ASSERT_TRUE(std::is_partitioned(pieces.begin(), pieces.end(), [](const ShadePiece& p) {
        return !p.shaded;
    })) << "pieces without the read come first";
    std::vector<Vec4> all, shaded;
    bool boxShaded = false;
    for (const ShadePiece& p : pieces) {
        if (p.receiver == 0) {
            all.push_back(p.clip);
            if (p.shaded)
                shaded.push_back(p.clip);
        } else {
            boxShaded |= p.shaded && p.clip.x <= -kWhole && p.clip.z >= kWhole;
        }
    }
    EXPECT_TRUE(boxShaded) << "the box is drawn whole, with the read (it shades itself)";
    ASSERT_FALSE(shaded.empty());
    auto covered = [](const std::vector<Vec4>& clips, float x, float z) {
        return std::any_of(clips.begin(), clips.end(),
                           [&](const Vec4& c) { return InClip(c, x, z); });
    };
    // Nothing of the ground is left undrawn.
    for (float x = -30; x <= 30; x += 0.37f)
        for (float z = -30; z <= 30; z += 0.37f)
            ASSERT_TRUE(covered(all, x, z)) << "a hole in the ground at " << x << ", " << z;
    // The box's shadow on the ground is read: every corner of the box carried to y = 0.
    for (float fx = 0; fx <= 1; fx += 0.1f)
        for (float fy = 0; fy <= 1; fy += 0.1f)
            for (float fz = 0; fz <= 1; fz += 0.1f) {
                const Vec3 q = box.min + (box.max - box.min) * Vec3(fx, fy, fz);
                const Vec3 p = q + kLight * (q.y / -kLight.y);
                EXPECT_TRUE(covered(shaded, p.x, p.z)) << "shadow at " << p.x << ", " << p.z;
            }
    // Sunny ground far from it is not.
    for (Vec2 p : {Vec2(-20, -20), Vec2(20, 20), Vec2(-20, 20), Vec2(6, -6)})
        EXPECT_FALSE(covered(shaded, p.x, p.y)) << p.x << ", " << p.y;
    double area = 0;
    for (const Vec4& c : shaded)
        area += (std::min(c.z, 30.0f) - std::max(c.x, -30.0f)) *
                (std::min(c.w, 30.0f) - std::max(c.y, -30.0f));
    EXPECT_LT(area, 60 * 60 * 0.02) << "the read is kept to a small part of the ground";
}

TEST(ShadePartsTest, TheSeaUnderTheIslandIsNotReadButBesideItIs) {
    const WorldBox tile = Box({-9, -1.8f, -9}, {9, 0.09f, 9});
    const WorldBox tree = Box({-1, 0, -1}, {1, 3.5f, 1});
    const WorldBox sea = Box({-400, -0.7f, -400}, {400, -0.6f, 400});
    const std::vector<WorldBox> casters = {tile, tree};
    const std::vector<WorldBox> receivers = {sea, tile, tree};
    std::vector<ShadePiece> pieces;
    PlanShading(casters, receivers, kLight, 0.1f, 1.0f, FollowView(), pieces);
    auto read = [&](float x, float z) {
        return std::any_of(pieces.begin(), pieces.end(), [&](const ShadePiece& p) {
            return p.receiver == 0 && p.shaded && InClip(p.clip, x, z);
        });
    };
    // The light runs towards -x and +z: the tile's shadow falls on the sea past those sides.
    EXPECT_TRUE(read(-9.2f, 0)) << "past the side the light leaves by";
    EXPECT_TRUE(read(0, 9.2f)) << "past the other one";
    EXPECT_FALSE(read(0, 0)) << "under the middle of the tile, under the tree";
    EXPECT_FALSE(read(9.5f, 0)) << "on the sunny side";
    EXPECT_FALSE(read(0, -9.5f)) << "on the other sunny side";
}

TEST(ShadePartsTest, CastersOutOfViewAddNothing) {
    const WorldBox ground = Box({-300, -1, -300}, {300, 0, 300});
    // Far behind the camera, and far off to the side.
    const std::vector<WorldBox> casters = {Box({0, 0, -200}, {2, 4, -198}),
                                           Box({250, 0, 0}, {252, 4, 2})};
    const std::vector<WorldBox> receivers = {ground};
    std::vector<ShadePiece> pieces;
    PlanShading(casters, receivers, kLight, 0.1f, 1.0f, FollowView(), pieces);
    ASSERT_EQ(pieces.size(), 1u);
    EXPECT_FALSE(pieces[0].shaded);
}

TEST(ShadePartsTest, TheSeaAlongAnIslandsEdgeIsReadInAFewPieces) {
    // Every piece costs the whole sea's vertices once more, so the ragged band that a row of
    // tiles and the trees along their edge shade on the sea must come as a few pieces, not as
    // a strip for every row of squares (21 here), and still hold every shadow.
    const WorldBox sea = Box({-400, -0.7f, -400}, {400, -0.6f, 400});
    std::vector<WorldBox> tiles, trees;
    for (int i = 0; i < 4; ++i) {
        const float z = -36 + 18.0f * static_cast<float>(i), k = static_cast<float>(i);
        tiles.push_back(Box({-9, -1.8f, z - 9}, {9, 0.09f, z + 9}));
        trees.push_back(Box({-8.5f, 0, z - 5 + k}, {-7, 3.5f + k, z - 3.5f + k}));
        trees.push_back(Box({-8, 0, z + 2}, {-6.5f, 2 + 0.7f * k, z + 3.5f}));
    }
    std::vector<WorldBox> casters = tiles, receivers = {sea};
    casters.insert(casters.end(), trees.begin(), trees.end());
    receivers.insert(receivers.end(), casters.begin(), casters.end());
    std::vector<ShadePiece> pieces;
    PlanShading(casters, receivers, kLight, 0.1f, 1.0f, FollowView(), pieces);
    std::vector<Vec4> read;
    for (const ShadePiece& p : pieces)
        if (p.receiver == 0 && p.shaded)
            read.push_back(p.clip);
    EXPECT_LE(read.size(), 8u);
    auto isRead = [&](float x, float z) {
        return std::any_of(read.begin(), read.end(),
                           [&](const Vec4& c) { return InClip(c, x, z); });
    };
    // Each tree's shadow where it falls past the tiles onto the sea in view.
    int onSea = 0;
    for (const WorldBox& t : trees)
        for (float fx = 0; fx <= 1; fx += 0.25f)
            for (float fy = 0; fy <= 1; fy += 0.25f)
                for (float fz = 0; fz <= 1; fz += 0.25f) {
                    const Vec3 q = t.min + (t.max - t.min) * Vec3(fx, fy, fz);
                    const Vec3 p = q + kLight * ((q.y - sea.max.y) / -kLight.y);
                    if (std::any_of(tiles.begin(), tiles.end(), [&](const WorldBox& b) {
                            return p.x > b.min.x && p.x < b.max.x && p.z > b.min.z && p.z < b.max.z;
                        }))
                        continue;
                    const Vec4 s = FollowView() * Vec4(p, 1);
                    if (std::abs(s.x) > s.w || std::abs(s.y) > s.w)
                        continue;  // out of view
                    ++onSea;
                    EXPECT_TRUE(isRead(p.x, p.z)) << "shadow at " << p.x << ", " << p.z;
                }
    EXPECT_GT(onSea, 0);
    for (Vec2 p : {Vec2(-20, 0), Vec2(20, 0), Vec2(0, -60), Vec2(-30, 30)})
        EXPECT_FALSE(isRead(p.x, p.y)) << "sunny sea at " << p.x << ", " << p.y;
}

}  // namespace
}  // namespace tw::test
