// What the island's HUD tells a player about what he gained, as the shipped level data sets
// it up: every material's counter, shown once held and packed into rows; the card of a
// chest's tool; the hint of the tool a node needs.
#include <gtest/gtest.h>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"
#include "game/player/ToolCard.h"
#include "game/world/ChestController.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

class HudRewardsTest : public SceneFixture {
protected:
    HudRewardsTest() : SceneFixture(GameAssetRoot()) {}
    void SetUp() override {
        Status s = world.LoadSceneNow("Scenes/Concept/Concept6");
        ASSERT_TRUE(s.ok()) << s.error();
        Frames(2);
        ASSERT_TRUE(ToolCard::instance);
    }
    Models::GameData& Ledger() { return GameDataController::Instance->GameData; }
    GameObject& Plate(const char* name) { return *world.Find("/Hud/Counters")->Find(name); }
    /// The plate's place: column and row from the top-left, or (-1, -1) when hidden.
    std::pair<int, int> Slot(const char* name) {
        GameObject& plate = Plate(name);
        if (!plate.activeSelf())
            return {-1, -1};
        const auto* hud = LevelController::instance->UIController.get();
        const Vec2 at = plate.GetComponent<RectTransform>()->anchoredPosition - hud->counterOrigin;
        return {static_cast<int>(std::lround(at.x / hud->counterStep.x)),
                static_cast<int>(std::lround(at.y / hud->counterStep.y))};
    }
    std::string Number(const char* name) {
        return Plate(name).Find("Text")->GetComponent<Text>()->text;
    }
    const Sprite* SpriteAt(const char* path) { return world.assets().Load<Sprite>(path).value(); }
};

TEST_F(HudRewardsTest, CountersAppearOnceHeldInListOrderAndStay) {
    // A fresh game shows only the coins, at zero: the first guide asks for them. The
    // workshop's first corpses are handed out by the level, not earned: no counter yet.
    EXPECT_EQ(Slot("Coin"), std::make_pair(0, 0));
    EXPECT_EQ(Number("Coin"), "0");
    for (const char* hidden :
         {"Wood", "Stone", "Marble", "Lumber", "Corpse", "Coffin", "TombStone"})
        EXPECT_EQ(Slot(hidden), std::make_pair(-1, -1)) << hidden;

    // Counts changed straight in the ledger (as machines do) show by the next frame; each
    // material takes its place in list order, three to a row.
    struct Step {
        MaterialType type;
        int32_t amount;
        std::vector<std::pair<const char*, std::pair<int, int>>> slots;
    };
    const Step steps[] = {
        {MaterialType::Lumber, 2, {{"Coin", {0, 0}}, {"Lumber", {1, 0}}}},
        {MaterialType::Wood, 7, {{"Wood", {1, 0}}, {"Lumber", {2, 0}}}},
        {MaterialType::TombStone, 1, {{"Lumber", {2, 0}}, {"TombStone", {0, 1}}}},
        {MaterialType::Stone, 120, {{"Stone", {2, 0}}, {"Lumber", {0, 1}}, {"TombStone", {1, 1}}}},
        // Spent to nothing, a counter keeps its place: the row does not jump under a finger.
        {MaterialType::Wood, -7, {{"Wood", {1, 0}}, {"Stone", {2, 0}}}},
        {MaterialType::Corpse, 1, {{"Corpse", {1, 1}}, {"TombStone", {2, 1}}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(MaterialTypeName(s.type));
        Ledger().AddMaterial(s.type, s.amount);
        Frames(1);
        for (const auto& [name, slot] : s.slots)
            EXPECT_EQ(Slot(name), slot) << name;
    }
    EXPECT_EQ(Number("Wood"), "0");
    EXPECT_EQ(Number("Stone"), "120");
    EXPECT_EQ(Number("Lumber"), "2");

    // A marker about to fly to the marble counter finds it shown, in its place.
    auto* hud = LevelController::instance->UIController.get();
    GameObject* icon =
        hud->GetIconPosition(world.assets().Load<RawMaterial>("materials/Marble").value());
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->parent(), &Plate("Marble"));
    EXPECT_EQ(Slot("Marble"), std::make_pair(0, 1));
}

TEST_F(HudRewardsTest, AnOpenedChestShowsItsToolsCard) {
    GameObject& card = *world.Find("/Hud/ToolCard")->Find("Card");
    EXPECT_FALSE(card.activeSelf());
    auto* chest = world.Find("/Island/Land_0/Chest_1")->GetComponent<ChestController>();
    chest->Unlock();
    Step(1.5);
    EXPECT_FALSE(card.activeSelf()) << "the tool is still rising out of the chest";
    Step(0.5);
    ASSERT_TRUE(card.activeSelf()) << "the card comes as the tool leaves the chest";
    EXPECT_EQ(ToolCard::instance->showing(), ToolCard::Showing::Reward);
    EXPECT_EQ(card.Find("Name")->GetComponent<Text>()->text, "Axe");
    EXPECT_EQ(card.Find("Header")->GetComponent<Text>()->text, "New tool!");
    EXPECT_EQ(card.Find("Icon")->GetComponent<Image>()->sprite, SpriteAt("sprites/tools/Axe"));
    EXPECT_FALSE(card.Find("Caption")->GetComponent<Text>()->text.empty());

    // A node's hint does not cover the new tool's card.
    ToolCard::instance->ShowHint(OreController::ToolType::Pickaxe);
    EXPECT_EQ(card.Find("Name")->GetComponent<Text>()->text, "Axe");
    Step(4.5);
    EXPECT_FALSE(card.activeSelf()) << "the card goes after a few seconds";
}

TEST_F(HudRewardsTest, WalkingIntoANodeWithoutItsToolShowsTheToolItNeeds) {
    struct Case {
        const char* node;
        const char* tool;
        const char* sprite;
    };
    const Case cases[] = {
        {"/Island/Land_0/Props/First Tree", "Axe", "sprites/tools/Axe"},
        {"/Island/Land_0/Props/First Rock", "Pickaxe", "sprites/tools/Pickaxe"},
    };
    GameObject& card = *world.Find("/Hud/ToolCard")->Find("Card");
    GameObject& worker = PlayerController::instance->gameObject();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        // Far from every node: nothing to say.
        worker.SetPosition(Vec3(0, 0, 2));
        Step(3);
        ASSERT_FALSE(card.activeSelf());
        // Two units in front of the node, facing it.
        const Vec3 node = world.Find(c.node)->position();
        const Vec3 at = node + Vec3(0, 0, 2.5f);
        worker.SetPosition(Vec3(at.x, 0, at.z));
        worker.SetRotation(LookRotation(-kForward, kUp));
        Frames(3);
        ASSERT_TRUE(card.activeSelf());
        EXPECT_EQ(ToolCard::instance->showing(), ToolCard::Showing::Hint);
        EXPECT_EQ(card.Find("Name")->GetComponent<Text>()->text, c.tool);
        EXPECT_EQ(card.Find("Icon")->GetComponent<Image>()->sprite, SpriteAt(c.sprite));
        EXPECT_FALSE(PlayerController::instance->mining) << "without the tool nothing is mined";
    }
}

}  // namespace
}  // namespace tw::test
