// Wrapped HUD text (the guidance panel's message) as drawn pixels: lines break inside the
// element's width and hang from its top edge, however long the text grows.
#include "RenderTest.h"
#include "platform/camera/Camera.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace tw::test {
namespace {

class WrappedTextRenderTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        if (HasFatalFailure())
            return;
        auto& cam = world->CreateObject("Main Camera");
        cam.tag = "MainCamera";
        cam.AddComponent<Camera>();
        auto& hud = world->CreateObject("Hud");
        hud.AddComponent<Canvas>();  // 1080 x 1920 reference: half size in this window
        auto& o = world->CreateObject("Message", &hud);
        auto& rt = o.AddComponent<RectTransform>();
        rt.anchor = Vec2(0);
        rt.pivot = Vec2(0);
        rt.anchoredPosition = Vec2(100, 1000);  // top edge at 1400: 260 px from the top here
        rt.size = Vec2(400, 400);               // 200 x 200 pixels in this window
        text = &o.AddComponent<Text>();
        text->fontSize = 48;
        text->wrap = true;
    }
    bool Lit(int x, int y) const {
        const Pixel p = At(x, y);
        return p.r > 200 && p.g > 200 && p.b > 200;
    }
    /// Bands of consecutive rows with a lit pixel between x0 and x1.
    int LineBands(int x0, int x1, int y0, int y1) const {
        int bands = 0;
        bool inBand = false;
        for (int y = y0; y < y1; ++y) {
            bool any = false;
            for (int x = x0; x < x1 && !any; ++x)
                any = Lit(x, y);
            bands += any && !inBand;
            inBand = any;
        }
        return bands;
    }
    int LitIn(int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += Lit(x, y);
        return n;
    }
    Text* text = nullptr;
};

TEST_F(WrappedTextRenderTest, LinesBreakInsideTheWidthAndHangFromTheTop) {
    text->text = "One";
    Frame();
    const int firstLine = LineBands(40, 540, 0, kHeight);
    EXPECT_EQ(firstLine, 1);
    EXPECT_GT(LitIn(50, 260, 250, 290), 0) << "a short text starts at the top edge";

    text->text = "Walk up to the mill and chop wood; the axe swings by itself.";
    Frame();
    EXPECT_GE(LineBands(40, 540, 0, kHeight), 4) << "broken into lines";
    EXPECT_GT(LitIn(50, 260, 250, 290), 0) << "the first line stays where it was";
    EXPECT_EQ(LitIn(0, 0, kWidth, 255), 0) << "nothing above the top edge";
    EXPECT_EQ(LitIn(256, 0, kWidth, kHeight), 0) << "nothing past the right edge";

    text->wrap = false;  // the same text unwrapped runs out of the element
    Frame();
    EXPECT_EQ(LineBands(0, kWidth, 0, kHeight), 1);
    EXPECT_GT(LitIn(256, 0, kWidth, kHeight), 0);
}

}  // namespace
}  // namespace tw::test
