// The game's own guidance level data: the HUD template's panel wired to its queue, the
// guidance item and goal arrow templates, and one guide shown through them.
#include <gtest/gtest.h>

#include "game/flow/LevelController.h"
#include "game/guidance/ArrowController.h"
#include "game/guidance/GuiadanceController.h"
#include "game/guidance/GuidanceItemController.h"
#include "game/guidance/LookAtCamera.h"
#include "platform/ui/SpriteRenderer.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Loads the HUD, arrow and item templates from the game's own asset root and joins them by hand.
// Spawn turns a template path into a live object in the fixture's world. The test checks each
// template's wiring at rest, links the level to the HUD's queue and the item to the arrow, then
// steps time until the guide has come and gone.
class GuidanceAssetsTest : public SceneFixture {
protected:
    GuidanceAssetsTest() : SceneFixture(GameAssetRoot()) {}
    GameObject& Spawn(const char* path) {
        auto t = world.assets().LoadTemplate(path);
        EXPECT_TRUE(t.ok()) << t.error();
        return world.Instantiate(*t.value());
    }
};

TEST_F(GuidanceAssetsTest, HudPanelItemAndArrowTemplatesShowAGuide) {
    GameObject& hud = Spawn("templates/hud/Hud");
    auto* queue = hud.GetComponent<GuiadanceController>();
    ASSERT_NE(queue, nullptr);
    GameObject* panel = hud.Find("Guidance");
    ASSERT_NE(panel, nullptr);
    // Compares identity, not just non-null: a reference to some other object would leave this
    // panel hidden when a guide shows.
    EXPECT_EQ(queue->ui.get(), panel);
    EXPECT_FALSE(panel->activeSelf()) << "hidden until a guide shows";
    ASSERT_TRUE(queue->title && queue->desc);
    EXPECT_TRUE(queue->title->gameObject().IsChildOf(*panel));
    EXPECT_TRUE(queue->desc->wrap) << "long messages break into lines";

    GameObject& arrow = Spawn("templates/guidance/GoalArrow");
    EXPECT_NE(arrow.GetComponent<ArrowController>(), nullptr);
    EXPECT_FALSE(arrow.activeSelf()) << "a goal arrow waits hidden for its guide";
    GameObject* pointer = arrow.Find("Pointer");
    ASSERT_NE(pointer, nullptr);
    EXPECT_NE(pointer->GetComponent<LookAtCamera>(), nullptr) << "the pointer faces the camera";
    ASSERT_NE(pointer->GetComponent<SpriteRenderer>(), nullptr);
    EXPECT_NE(pointer->GetComponent<SpriteRenderer>()->sprite, nullptr);

    auto& level = world.CreateObject("Level").AddComponent<LevelController>();
    level.guiadanceController = Ref<GuiadanceController>(queue);
    auto& item = *Spawn("templates/guidance/GuidanceItem").GetComponent<GuidanceItemController>();
    // Fatal on a mismatch, because guides[0] is written below.
    ASSERT_EQ(item.guides.size(), 1u);
    // 32 hex digits and four hyphens, grouped 8-4-4-4-12.
    EXPECT_EQ(item.objectId.size(), 36u);
    item.guides[0].Description = "Chop wood at the trees.";
    item.guides[0].Arrow = Ref<GameObject>(&arrow);
    // The level's first frame opens the play gate, and a guide starts only while play runs.
    Frames(1);

    item.ShowGuide();
    Step(1.2);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_TRUE(arrow.activeSelf());
    EXPECT_FALSE(level.playing);
    EXPECT_EQ(queue->title->text, "Vizu Ridoz");
    // 23 characters at 0.02 s each type in 0.46 s, well inside the 2 s that both steps leave
    // before the hold.
    Step(0.8 + 3);  // the rest of the text, then its 3 s
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(level.playing);
    // Hiding the panel leaves its text in place, so the finished typing can still be checked here.
    EXPECT_EQ(queue->desc->text, "Chop wood at the trees.");
}

}  // namespace
}  // namespace tw::test
