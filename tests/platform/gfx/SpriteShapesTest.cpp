// Sprite pictures as vector shapes, and the fills that cut them for progress bars and
// radial timers.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/gfx/SpriteShapes.h"

namespace tw::test {
namespace {

// Adds the pieces' areas one by one, so the sum is the shape's own area only while its pieces do
// not overlap.
float TotalArea(const std::vector<ShapePolygon>& polys) {
    float a = 0;
    for (auto& p : polys)
        a += PolygonArea(p.points);
    return a;
}

// EXPECT rather than ASSERT, since a fatal assertion returns without a value and cannot stand in a
// function that returns one. After a failure the caller still gets whatever was built.
std::vector<ShapePolygon> Shape(const char* name) {
    std::vector<ShapePolygon> out;
    EXPECT_TRUE(BuildShape(name, out)) << name;
    return out;
}

TEST(SpriteShapesTest, EveryShapeIsConvexCounterClockwisePiecesInsideTheSquare) {
    std::stringstream names{std::string(ShapeNames())};
    std::string name;
    int shapes = 0;
    while (std::getline(names, name, ',')) {
        // The split is at commas alone, so a space after a comma stays on the front of the next
        // name and would spoil the lookup.
        if (name.front() == ' ')
            name.erase(0, 1);
        SCOPED_TRACE(name);
        ++shapes;
        std::vector<ShapePolygon> polys;
        ASSERT_TRUE(BuildShape(name, polys));
        ASSERT_FALSE(polys.empty());
        for (const ShapePolygon& p : polys) {
            ASSERT_GE(p.points.size(), 3u);
            for (size_t i = 0; i < p.points.size(); ++i) {
                const Vec2 a = p.points[i], b = p.points[(i + 1) % p.points.size()],
                           c = p.points[(i + 2) % p.points.size()];
                EXPECT_GE(a.x, -1e-5f);
                EXPECT_LE(a.x, 1 + 1e-5f);
                EXPECT_GE(a.y, -1e-5f);
                EXPECT_LE(a.y, 1 + 1e-5f);
                // Every corner turns left: convex and counter-clockwise.
                const Vec2 e1 = b - a, e2 = c - b;
                // The cross product of two edges in a row: (0,0), (1,0), (1,1) gives 1 * 1 - 0 * 0
                // = 1, a left turn. Points on one straight line give 0 and pass, so the area check
                // below is what rejects a piece squashed flat.
                EXPECT_GE(e1.x * e2.y - e1.y * e2.x, -1e-6f);
            }
            EXPECT_GT(PolygonArea(p.points), 0);
        }
    }
    EXPECT_GE(shapes, 10);
}

TEST(SpriteShapesTest, UnknownShapeFallsBackToARoundedSquare) {
    std::vector<ShapePolygon> polys;
    EXPECT_FALSE(BuildShape("dragon", polys));
    ASSERT_EQ(polys.size(), 1u);
    // A unit square with corners of radius 0.2 loses (4 - pi) * 0.2^2, about 0.034, leaving about
    // 0.966. The tolerance is small enough that a plain square, with area 1, fails.
    EXPECT_NEAR(TotalArea(polys), 1 - (4 - 3.14159f) * 0.04f, 0.01f);
}

TEST(SpriteShapesTest, FillsKeepTheFilledFractionFromTheirOrigin) {
    struct Case {
        ShapeFill fill;
        float area;
        Vec2 inside;  // every kept point lies in [inside.x.., inside.y..]
    };
    const Case cases[] = {
        {{ShapeFill::Kind::Horizontal, 0.3f}, 0.3f, {0, 0}},
        {{ShapeFill::Kind::Vertical, 0.7f}, 0.7f, {0, 0}},
        // A quarter of a radial fill is the top-right quarter: it starts at the top and runs
        // clockwise.
        {{ShapeFill::Kind::Radial, 0.25f}, 0.25f, {0.5f, 0.5f}},
        {{ShapeFill::Kind::Radial, 0.5f}, 0.5f, {0.5f, 0}},
        {{ShapeFill::Kind::Radial, 0.0f}, 0.0f, {0, 0}},
        {{ShapeFill::Kind::Horizontal, 1.0f}, 1.0f, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fill.kind) * 10 + c.fill.amount);
        auto polys = Shape("square");
        ClipToFill(polys, c.fill);
        EXPECT_NEAR(TotalArea(polys), c.area, 1e-4f);
        for (auto& p : polys)
            for (Vec2 q : p.points) {
                EXPECT_GE(q.x, c.inside.x - 1e-5f);
                EXPECT_GE(q.y, c.inside.y - 1e-5f);
                // The inside corner bounds the points only from below; for straight fills the
                // amount is the upper bound.
                if (c.fill.kind == ShapeFill::Kind::Horizontal) {
                    EXPECT_LE(q.x, c.fill.amount + 1e-5f);
                }
                if (c.fill.kind == ShapeFill::Kind::Vertical) {
                    EXPECT_LE(q.y, c.fill.amount + 1e-5f);
                }
            }
    }
    // Radial fills of a round shape keep the same fraction of its area.
    auto circle = Shape("circle");
    // Measured before the cut, because ClipToFill changes the pieces in place.
    const float full = TotalArea(circle);
    ClipToFill(circle, {ShapeFill::Kind::Radial, 0.6f});
    EXPECT_NEAR(TotalArea(circle) / full, 0.6f, 0.01f);
}

}  // namespace
}  // namespace tw::test
