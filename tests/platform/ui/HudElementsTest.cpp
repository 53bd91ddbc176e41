// The HUD draws from a list that labels, pictures, bars and sprites join while they can be
// seen, in the order the level data gives them, instead of walking every object each frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/HudElements.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SpriteRenderer.h"
#include "platform/ui/Text.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

class HudElementsTest : public SceneFixture {
protected:
    std::vector<std::string> Listed() {
        std::vector<std::string> out;
        for (const auto& e : world.System<HudElements>().elements())
            out.push_back(e.component->gameObject().name);
        return out;
    }
};

TEST_F(HudElementsTest, ListsWhatCanBeSeenInCreationOrder) {
    auto& hud = world.CreateObject("Hud");
    auto& coins = world.CreateObject("Coins", &hud);
    auto& label = coins.AddComponent<Text>();
    world.CreateObject("Icon", &hud).AddComponent<Image>();
    auto& bar = world.CreateObject("Bar", &hud);
    bar.AddComponent<Slider>();
    auto& tag = world.CreateObject("Tag");
    tag.AddComponent<SpriteRenderer>();
    world.CreateObject("Prop");  // nothing to draw
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Coins", "Icon", "Bar", "Tag"}));

    // Hidden ones leave; shown again they take their old place, not the end.
    label.SetEnabled(false);
    bar.SetActive(false);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Icon", "Tag"}));
    bar.SetActive(true);
    label.SetEnabled(true);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Coins", "Icon", "Bar", "Tag"}));

    // Hiding the parent hides its subtree; removed ones are gone for good.
    hud.SetActive(false);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Tag"}));
    hud.SetActive(true);
    world.Destroy(&coins);
    Frames(1);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Icon", "Bar", "Tag"}));

    // Hidden and shown again between two reads of the list: listed once, in its place; and
    // one hidden while another is shown and hidden again.
    bar.SetActive(false);
    bar.SetActive(true);
    tag.SetActive(false);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Icon", "Bar"}));
    tag.SetActive(true);
    bar.SetActive(false);
    bar.SetActive(true);
    bar.SetActive(false);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"Icon", "Tag"}));
}

}  // namespace
}  // namespace tw::test
