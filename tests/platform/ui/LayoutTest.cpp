// Where screen elements land in pixels for different phones, and which elements are drawn
// in the world.
#include <gtest/gtest.h>

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Compares the four fields separately, to a thousandth of a unit, because scaling goes through
// floating point. `what` is printed with a failure, which tells a table-driven test's rows apart.
void ExpectRect(const Rect& got, const Rect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3) << what;
    EXPECT_NEAR(got.width, want.width, 1e-3) << what;
    EXPECT_NEAR(got.height, want.height, 1e-3) << what;
}

class LayoutTest : public SceneFixture {
protected:
    // The reference member has to be bound in the initialiser list. `world` belongs to the base
    // fixture, so it is already built by then.
    LayoutTest() : canvasObject(world.CreateObject("Canvas")) {
        canvas = &canvasObject.AddComponent<Canvas>();
    }
    // A null parent means directly under the canvas. Passing another object nests the element,
    // which changes the rectangle its anchor is measured in.
    RectTransform& AddElement(const char* name, GameObject* parent = nullptr) {
        return world.CreateObject(name, parent ? parent : &canvasObject)
            .AddComponent<RectTransform>();
    }
    GameObject& canvasObject;
    Canvas* canvas;
};

// The scale blends the two ratios as (width / 1080)^(1 - match) * (height / 1920)^match, so match
// 1 follows the height alone and match 0 the width alone. The window divided by that scale is the
// canvas size in units, and anchors are fractions of it. First row: the anchor is at (1080, 1920),
// the offset puts the pivot at (1020, 1840), and taking off the 100 x 50 size leaves the corner
// (920, 1790).
TEST_F(LayoutTest, ScreenRectScalesFromTheReferenceResolution) {
    struct Case {
        const char* what;
        int screenW, screenH;
        float match;
        Vec2 anchor, position, size, pivot;
        Rect screen;
    };
    const Vec2 topRight{1, 1};
    const std::vector<Case> cases = {
        {"reference phone, top-right corner",
         1080,
         1920,
         1,
         topRight,
         {-60, -80},
         {100, 50},
         topRight,
         {920, 1790, 100, 50}},
        {"half-size screen halves everything",
         540,
         960,
         1,
         topRight,
         {-60, -80},
         {100, 50},
         topRight,
         {460, 895, 50, 25}},
        // 2400 / 1920 = 1.25 pixels a unit; the canvas is 864 units wide.
        {"taller phone matched on height",
         1080,
         2400,
         1,
         topRight,
         {-60, -80},
         {100, 50},
         topRight,
         {880, 2237.5f, 125, 62.5f}},
        {"taller phone matched on width",
         1080,
         2400,
         0,
         topRight,
         {-60, -80},
         {100, 50},
         topRight,
         {920, 2270, 100, 50}},
        // Width 2x, height 0.5x: the geometric blend gives scale 1.
        {"half match blends geometrically",
         2160,
         960,
         0.5f,
         {0.5f, 0},
         {0, 100},
         {200, 100},
         {0.5f, 0},
         {980, 100, 200, 100}},
        {"bottom-left corner", 1080, 1920, 1, {0, 0}, {0, 0}, {10, 10}, {0, 0}, {0, 0, 10, 10}},
    };
    // One element serves every row, so its rectangle has to follow the current window, match value
    // and fields. A result kept from the row before would fail here.
    RectTransform& e = AddElement("Element");
    for (const Case& c : cases) {
        world.screenWidth = c.screenW;
        world.screenHeight = c.screenH;
        canvas->matchWidthOrHeight = c.match;
        e.anchor = c.anchor;
        e.anchoredPosition = c.position;
        e.size = c.size;
        e.pivot = c.pivot;
        ExpectRect(e.ScreenRect(), c.screen, c.what);
        // The screen position is the pivot's place in pixels, not the rectangle's corner. In the
        // first row that is 920 + 1 * 100 = 1020 across and 1790 + 1 * 50 = 1840 up.
        const Vec3 p = e.ScreenPosition();
        EXPECT_NEAR(p.x, c.screen.x + c.pivot.x * c.screen.width, 1e-3) << c.what;
        EXPECT_NEAR(p.y, c.screen.y + c.pivot.y * c.screen.height, 1e-3) << c.what;
        EXPECT_EQ(p.z, 0) << c.what;
    }
}

TEST_F(LayoutTest, ChildrenLayOutInsideTheNearestParentRect) {
    RectTransform& panel = AddElement("Panel");
    panel.size = {400, 200};  // centred: canvas rect (340, 860, 400, 200)
    // A plain grouping object between panel and icon does not break the chain.
    GameObject& group = world.CreateObject("Group", &panel.gameObject());
    // The large offset shows that a grouping object without a RectTransform adds nothing to the
    // layout: the icon is still measured from the panel.
    group.SetLocalPosition(Vec3(999, 999, 0));
    RectTransform& icon = AddElement("Icon", &group);
    // Anchor and pivot are both the top-left corner. The panel's is at (340, 860 + 200) = (340,
    // 1060), the offset moves the icon's to (350, 1050), and its 50 units of height put the bottom
    // edge at 1000.
    icon.anchor = {0, 1};
    icon.anchoredPosition = {10, -10};
    icon.size = {50, 50};
    icon.pivot = {0, 1};
    ExpectRect(icon.CanvasRect(), {350, 1000, 50, 50}, "canvas units");
    ExpectRect(icon.ScreenRect(), {350, 1000, 50, 50}, "reference screen");
    // Width and height both halve, so the scale is 0.5 whatever the match value is, and the canvas
    // rectangle (350, 1000, 50, 50) becomes (175, 500, 25, 25) in pixels.
    world.screenWidth = 540;
    world.screenHeight = 960;
    ExpectRect(icon.ScreenRect(), {175, 500, 25, 25}, "half-size screen");
    // An element on the canvas object itself covers the whole canvas.
    RectTransform& own = canvasObject.AddComponent<RectTransform>();
    // This size must have no effect. The expected 540 x 960 is the window set just above.
    own.size = {1, 1};
    ExpectRect(own.ScreenRect(), {0, 0, 540, 960}, "the canvas's own rect");
}

TEST_F(LayoutTest, ElementsOutsideAScreenCanvasAreDrawnInTheWorld) {
    Text& onScreen = world.CreateObject("Label", &canvasObject).AddComponent<Text>();
    GameObject& sign = world.CreateObject("Sign", &canvasObject);
    // The sign sits under the screen canvas but carries a world canvas of its own, so the search
    // upward from its icon has to stop there and not go on to the outer one.
    sign.AddComponent<Canvas>().renderMode = Canvas::RenderMode::WorldSpace;
    Image& onSign = world.CreateObject("Icon", &sign).AddComponent<Image>();
    Text& loose = world.CreateObject("Loose").AddComponent<Text>();
    EXPECT_FALSE(onScreen.worldSpace());
    EXPECT_TRUE(onSign.worldSpace()) << "the nearest canvas decides";
    EXPECT_TRUE(loose.worldSpace()) << "no canvas: a label in the world";
    EXPECT_EQ(FindCanvas(onSign.gameObject()), sign.GetComponent<Canvas>());
    EXPECT_EQ(FindCanvas(loose.gameObject()), nullptr);
}

TEST_F(LayoutTest, WorldCanvasMapsItsUnitsThroughItsTransform) {
    GameObject& sign = world.CreateObject("Sign");
    Canvas& c = sign.AddComponent<Canvas>();
    c.renderMode = Canvas::RenderMode::WorldSpace;
    c.referenceResolution = {200, 100};
    c.worldScale = 0.01f;
    sign.SetPosition(Vec3(10, 0, 0));
    // A world canvas does not scale with the window: one unit stays one unit, and its size is the
    // reference resolution itself.
    EXPECT_FLOAT_EQ(c.scaleFactor(), 1);
    EXPECT_EQ(c.size(), Vec2(200, 100));
    // Canvas points count from the bottom-left corner while the object's position is the middle of
    // the canvas, so (100, 50) on a 200 x 100 canvas lands exactly on the sign.
    const Vec3 centre = c.CanvasToWorld({100, 50});
    EXPECT_NEAR(glm::length(centre - Vec3(10, 0, 0)), 0, 1e-5);
    // A yaw of 90 degrees turns +x toward -z (left-handed, y up).
    sign.SetEulerAngles(Vec3(0, 90, 0));
    // The corner is (100, 50) units from the middle, which worldScale turns into (1, 0.5). The yaw
    // carries the 1 along x to -1 along z, and adding the sign's position gives (10, 0.5, -1).
    const Vec3 corner = c.CanvasToWorld({200, 100});
    EXPECT_NEAR(glm::length(corner - Vec3(10, 0.5f, -1)), 0, 1e-5);
}

}  // namespace
}  // namespace tw::test
