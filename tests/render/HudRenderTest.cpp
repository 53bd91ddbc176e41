// The 2D layer as drawn pixels: fills, the GUI pass's top-left rectangles, the smallest
// text, labels and sprites placed from the scene, and the debug panel.
#include "RenderTest.h"
#include "platform/camera/Camera.h"
#include "platform/gfx/DebugPanel.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Gui.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/SpriteRenderer.h"
#include "platform/ui/Text.h"

namespace tw::test {
namespace {

const Sprite kRed{"square", Color(1, 0, 0, 1), Color(0, 0, 0, 1), ""};
const Sprite kWhite{"square", Color(1, 1, 1, 1), Color(0, 0, 0, 1), ""};

bool IsRed(Pixel p) {
    return p.r > 200 && p.g < 60 && p.b < 60;
}
bool IsWhite(Pixel p) {
    return p.r > 220 && p.g > 220 && p.b > 220;
}

class HudRenderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure())
            return;
        // A camera at the origin looking along +z; nothing else in the scene but the sky.
        auto& cam = world->CreateObject("Main Camera");
        cam.tag = "MainCamera";
        cam.AddComponent<Camera>();
        hud = &world->CreateObject("Hud");
        hud->AddComponent<Canvas>();  // 1080 x 1920 reference: half size in this window
    }
    /// An element of the screen canvas at a bottom-left rectangle in reference pixels.
    GameObject& Element(Vec2 at, Vec2 size) {
        auto& o = world->CreateObject("Element", hud);
        auto& rt = o.AddComponent<RectTransform>();
        rt.anchor = Vec2(0);
        rt.pivot = Vec2(0);
        rt.anchoredPosition = at;
        rt.size = size;
        return o;
    }
    /// Rows of the top-left rectangle that hold a white pixel.
    int WhiteRows(int x0, int y0, int x1, int y1) const {
        int rows = 0;
        for (int y = y0; y < y1; ++y) {
            bool any = false;
            for (int x = x0; x < x1 && !any; ++x)
                any = IsWhite(At(x, y));
            rows += any;
        }
        return rows;
    }
    GameObject* hud = nullptr;
};

TEST_F(HudRenderTest, ImageFillsCutFromTheirOrigin) {
    // 400 x 400 reference pixels at (100, 100): screen pixels 50..250 from the bottom-left.
    auto& img = Element(Vec2(100, 100), Vec2(400, 400)).AddComponent<Image>();
    img.sprite = &kRed;
    struct Case {
        Image::FillMethod method;
        Vec2 filled, empty;  // screen points from the bottom-left
    };
    const Case cases[] = {
        {Image::FillMethod::Horizontal, {60, 150}, {200, 150}},
        {Image::FillMethod::Vertical, {150, 60}, {150, 200}},
        // Radial: clockwise from the top, so a quarter is the top-right corner.
        {Image::FillMethod::Radial360, {200, 200}, {100, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.method));
        img.fillMethod = c.method;
        img.SetFillAmount(0.25f);
        Frame();
        EXPECT_TRUE(IsRed(AtScreen(c.filled)));
        EXPECT_FALSE(IsRed(AtScreen(c.empty)));
        img.SetFillAmount(1);
        Frame();
        EXPECT_TRUE(IsRed(AtScreen(c.empty)));
    }
}

class Joystick : public Component {
public:
    void OnGUI() override { Gui::DrawTexture(Rect{20, 30, 60, 40}, &kWhite); }
};

TEST_F(HudRenderTest, GuiPassDrawsTexturesInTopLeftRectangles) {
    world->CreateObject("Joystick").AddComponent<Joystick>();
    Frame();
    EXPECT_TRUE(IsWhite(At(50, 50)));
    EXPECT_TRUE(IsWhite(At(22, 32)));
    EXPECT_FALSE(IsWhite(At(50, 75)));
    EXPECT_FALSE(IsWhite(At(50, kHeight - 50)));
}

TEST_F(HudRenderTest, TextScalesWithTheWindowButNeverBelowEighteenPixels) {
    auto& big = Element(Vec2(40, 1400), Vec2(600, 200)).AddComponent<Text>();
    big.text = "88";
    big.fontSize = 120;  // 60 screen pixels in a window half the reference height
    auto& tiny = Element(Vec2(40, 400), Vec2(600, 200)).AddComponent<Text>();
    tiny.text = "88";
    tiny.fontSize = 8;  // would be 4 pixels
    Frame();
    // Digits stand about three quarters of the line height.
    const int bigRows = WhiteRows(20, kHeight - 820, 320, kHeight - 700);
    EXPECT_NEAR(bigRows, 0.73 * 60, 6);
    const int tinyRows = WhiteRows(20, kHeight - 270, 320, kHeight - 200);
    EXPECT_GE(tinyRows, 12);
    EXPECT_LE(tinyRows, 16);
}

TEST_F(HudRenderTest, WorldLabelsAndSpritesArePlacedFromTheScene) {
    auto& label = world->CreateObject("Label");
    label.SetLocalPosition(Vec3(2, 1, 10));
    auto& t = label.AddComponent<Text>();
    t.text = std::string(1, '#');
    t.fontSize = 80;
    Frame();
    const Vec2 size(kWidth, kHeight);
    const Vec3 at = WorldToScreenPoint(renderer->view(), size, label.position());
    ASSERT_GT(at.z, 0);
    auto whiteNear = [&](Vec2 p) {
        return WhiteRows(static_cast<int>(p.x) - 25, kHeight - static_cast<int>(p.y) - 25,
                         static_cast<int>(p.x) + 25, kHeight - static_cast<int>(p.y) + 25);
    };
    EXPECT_GT(whiteNear(Vec2(at)), 10);
    // Moved to the other side, the label follows; behind the camera it is not drawn.
    label.SetLocalPosition(Vec3(-2, -1, 10));
    Frame();
    EXPECT_EQ(whiteNear(Vec2(at)), 0);
    EXPECT_GT(whiteNear(Vec2(WorldToScreenPoint(renderer->view(), size, label.position()))), 10);
    label.SetLocalPosition(Vec3(0, 0, -10));
    Frame();
    EXPECT_EQ(WhiteRows(0, 0, kWidth, kHeight), 0);

    // A sprite facing the camera with the radial material: "_Arc2" degrees are cut away
    // from the end of the clockwise sweep, so 180 leaves the right half.
    label.SetActive(false);
    auto& fill = world->CreateObject("Fill");
    fill.SetLocalPosition(Vec3(0, 0, 5));
    auto& sr = fill.AddComponent<SpriteRenderer>();
    sr.sprite = &kRed;
    sr.size = Vec2(2, 2);
    const Vec2 c = size * 0.5f;
    Frame();
    EXPECT_TRUE(IsRed(AtScreen(c + Vec2(40, 0))));
    EXPECT_TRUE(IsRed(AtScreen(c - Vec2(40, 0))));
    sr.material.SetInt("_Arc2", 180);
    Frame();
    EXPECT_TRUE(IsRed(AtScreen(c + Vec2(40, 0))));
    EXPECT_FALSE(IsRed(AtScreen(c - Vec2(40, 0))));
    sr.material.SetInt("_Arc2", 360);
    Frame();
    EXPECT_FALSE(IsRed(AtScreen(c + Vec2(40, 0))));
}

TEST_F(HudRenderTest, WorldCanvasPanelsStandInTheScene) {
    // A 2 x 1 unit sign ten units ahead; its image covers the left half of the panel.
    auto& sign = world->CreateObject("Sign");
    sign.SetLocalPosition(Vec3(0, 0, 10));
    auto& canvas = sign.AddComponent<Canvas>();
    canvas.renderMode = Canvas::RenderMode::WorldSpace;
    canvas.referenceResolution = Vec2(200, 100);
    canvas.worldScale = 0.01f;
    auto& icon = world->CreateObject("Icon", &sign);
    auto& rt = icon.AddComponent<RectTransform>();
    rt.anchor = rt.pivot = Vec2(0);
    rt.size = Vec2(100, 100);
    icon.AddComponent<Image>().sprite = &kRed;
    Frame();
    const Vec2 size(kWidth, kHeight);
    auto on = [&](Vec3 p) { return AtScreen(Vec2(WorldToScreenPoint(renderer->view(), size, p))); };
    EXPECT_TRUE(IsRed(on(Vec3(-0.5f, 0, 10))));
    EXPECT_TRUE(IsRed(on(Vec3(-0.9f, 0.4f, 10))));
    EXPECT_FALSE(IsRed(on(Vec3(0.5f, 0, 10))));
    EXPECT_FALSE(IsRed(on(Vec3(-0.5f, 0.7f, 10))));
    // Turned half round about y, the panel's left half is now on the right of the screen.
    sign.SetEulerAngles(Vec3(0, 180, 0));
    Frame();
    EXPECT_TRUE(IsRed(on(Vec3(0.5f, 0, 10))));
    EXPECT_FALSE(IsRed(on(Vec3(-0.5f, 0, 10))));
}

TEST_F(HudRenderTest, WorldSignsKeepTheirTextsOnTheBoardAndApartAtAnyDistance) {
    // A sign like a machine's: a 1.2 x 0.9 unit board with two rows of three digits, 0.2
    // units high and 0.4 apart. Far away its texts would shrink under the legible size while
    // the board and the rows' spacing shrank on: the whole sign must grow together.
    static const Sprite kBoard{"square", Color(0, 0, 1, 1), Color(0, 0, 0, 1), ""};
    auto& sign = world->CreateObject("Sign");
    auto& canvas = sign.AddComponent<Canvas>();
    canvas.renderMode = Canvas::RenderMode::WorldSpace;
    canvas.worldScale = 0.01f;
    auto& board = world->CreateObject("Board", &sign);
    board.SetLocalPosition(Vec3(0, 0, 0.01f));  // behind the texts
    auto& plate = board.AddComponent<Image>();
    plate.sprite = &kBoard;
    plate.size = Vec2(120, 90);
    auto row = [&](const char* name, float y, Color color) {
        auto& o = world->CreateObject(name, &sign);
        o.SetLocalPosition(Vec3(0, y, -0.01f));
        auto& t = o.AddComponent<Text>();
        t.text = "888";
        t.fontSize = 20;
        t.color = color;
    };
    row("Top", 0.2f, Color(1, 0, 0, 1));
    row("Bottom", -0.2f, Color(1, 1, 1, 1));

    struct Box {
        int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;
        void Add(int x, int y) {
            x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
        }
        bool Empty() const { return x1 < 0; }
        bool Inside(const Box& o) const {
            return x0 >= o.x0 && x1 <= o.x1 && y0 >= o.y0 && y1 <= o.y1;
        }
    };
    for (float distance : {4.0f, 12.0f, 40.0f}) {
        SCOPED_TRACE(distance);
        sign.SetLocalPosition(Vec3(0, 0, distance));
        Frame();
        Box boardBox, top, bottom;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const Pixel p = At(x, y);
                if (p.b > 200 && p.r < 60 && p.g < 60)
                    boardBox.Add(x, y);
                else if (IsRed(p))
                    top.Add(x, y);
                else if (IsWhite(p))
                    bottom.Add(x, y);
            }
        ASSERT_FALSE(boardBox.Empty());
        ASSERT_FALSE(top.Empty());
        ASSERT_FALSE(bottom.Empty());
        EXPECT_GE(top.y1 - top.y0 + 1, 12) << "the digits stay legible";
        EXPECT_TRUE(top.Inside(boardBox)) << "the top row stays on the board";
        EXPECT_TRUE(bottom.Inside(boardBox)) << "the bottom row stays on the board";
        EXPECT_LT(top.y1, bottom.y0) << "the rows never run into each other";
    }
}

TEST_F(HudRenderTest, DebugPanelIsHiddenUntilShownAndAsksSectionsOnlyThen) {
    auto& panel = *world->FindSystem<DebugPanel>();
    int asked = 0;
    panel.AddSection("Ledger", [&](DebugWriter& w) {
        ++asked;
        w.Text("Coin %d", 5);
    });
    Frame();
    const Pixel sky = At(kWidth / 2, 5);
    EXPECT_EQ(CountDiffering(0, 0, 200, 120, sky, 10), 0);
    EXPECT_EQ(asked, 0);
    // The panel sizes itself to its lines on its first frame and shows from the next.
    panel.Show();
    Frames(2);
    EXPECT_GT(CountDiffering(0, 0, 200, 120, sky, 10), 2000);
    EXPECT_EQ(asked, 2);
    panel.Hide();
    Frame();
    EXPECT_EQ(CountDiffering(0, 0, 200, 120, sky, 10), 0);
}

}  // namespace
}  // namespace tw::test
