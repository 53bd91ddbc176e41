// The immediate-mode GUI pass: commands recorded from OnGUI, in order, for one frame.
#include <gtest/gtest.h>

#include "platform/ui/Gui.h"
#include "platform/ui/GuiSystem.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

Texture MakeTexture(const char* shape) {
    Texture t;
    t.shape = shape;
    return t;
}
// Commands refer to textures by address, and the tests compare those addresses, so both textures
// live at file scope and stay put for the whole run.
const Texture g_base = MakeTexture("circle");
const Texture g_knob = MakeTexture("knob");

// Tests change the public fields between frames to choose what the next frame draws and from which
// callback.
class JoystickDrawer : public Component {
public:
    bool draw = true;
    bool drawInUpdate = false;
    Vec2 at{100, 200};
    void Update() override {
        if (drawInUpdate)
            Gui::DrawTexture(Rect{0, 0, 5, 5}, &g_base);
    }
    void OnGUI() override {
        if (!draw)
            return;
        Gui::DrawTexture(Rect{at.x, at.y, 192, 192}, &g_base);
        // The knob is half the size of the base and centred on it: (192 - 96) / 2 = 48 on both
        // axes.
        Gui::DrawTexture(Rect{at.x + 48, at.y + 48, 96, 96}, &g_knob);
        Gui::DrawTexture(Rect{1, 1, 1, 1}, nullptr);
    }
};

class GuiTest : public SceneFixture {
protected:
    GuiTest()
        : gui(world.System<GuiSystem>()),
          drawer(world.CreateObject("Player").AddComponent<JoystickDrawer>()) {}
    // Both references are bound once, in this order, to parts of the fixture's world, so they hold
    // only while that world and the Player object exist.
    GuiSystem& gui;
    JoystickDrawer& drawer;
};

TEST_F(GuiTest, CommandsOfOneFrameAreKeptUntilTheNextBegins) {
    Frames(1);
    ASSERT_EQ(gui.commands().size(), 2u) << "the null texture draws nothing";
    EXPECT_EQ(gui.frame(), 1u);
    EXPECT_EQ(gui.commands()[0].texture, &g_base);
    EXPECT_EQ(gui.commands()[0].rect, (Rect{100, 200, 192, 192}));
    EXPECT_EQ(gui.commands()[1].texture, &g_knob);
    EXPECT_EQ(gui.commands()[1].rect, (Rect{148, 248, 96, 96}));

    // Each frame records afresh: no command piles up from the frame before.
    drawer.at = {10, 20};
    Frames(1);
    ASSERT_EQ(gui.commands().size(), 2u);
    EXPECT_EQ(gui.commands()[0].rect, (Rect{10, 20, 192, 192}));

    drawer.draw = false;
    Frames(1);
    EXPECT_TRUE(gui.commands().empty());
    // The frame number goes on counting through a frame that recorded nothing.
    EXPECT_EQ(gui.frame(), 3u);
}

TEST_F(GuiTest, DrawingOutsideTheGuiPassRecordsNothing) {
    drawer.draw = false;
    // Update runs within the frame but outside the GUI pass, so its call has no pass to record
    // into.
    drawer.drawInUpdate = true;
    Frames(2);
    EXPECT_TRUE(gui.commands().empty());
    EXPECT_EQ(GuiSystem::Current(), nullptr) << "the pass closes with its frame";
    // The same call from the test body, between frames, must be dropped as well.
    Gui::DrawTexture(Rect{0, 0, 1, 1}, &g_base);
    EXPECT_TRUE(gui.commands().empty());
}

TEST(GuiWithoutSystem, OnGuiDrawsNothingWhenTheWorldHasNoGuiSystem) {
    TempFolder data;
    WorldSettings settings;
    settings.assetRoot = TestAssetRoot();
    settings.dataRoot = data.path();
    // Built by hand instead of through the fixture, whose constructor asks for a GuiSystem. OnGUI
    // still has to get through three frames when there is nothing to record into.
    World world(settings);
    world.CreateObject("Player").AddComponent<JoystickDrawer>();
    for (int i = 0; i < 3; ++i)
        world.Frame(1.0f / 60);
    EXPECT_EQ(world.FindSystem<GuiSystem>(), nullptr);
}

}  // namespace
}  // namespace tw::test
