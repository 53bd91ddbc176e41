// The demo island driven by its autoplay script, as the headless runner drives it: the
// welcome guide's coins pay for two tiles, the bridge and the chest; the save files carry the
// keys the layout tool wrote; a restart from those files shows the same world without any
// unlock feedback, the chest gone and its tool owned, and the opened road growing in again.
#include <gtest/gtest.h>

#include <memory>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/guidance/GuiadanceController.h"
#include "game/state/SaveFormat.h"
#include "game/world/PlatformController.h"
#include "game/world/UnlockableController.h"
#include "platform/feedback/FeedbackPlayer.h"
#include "platform/input/InputScriptPlayer.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Storage.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

using Status = UnlockableController::Status;

// The objects the script pays for, by the keys (and names) the layout tool gave them.
const char* const kPaid[] = {"Land_3", "Land_6", "Bridge_18", "Chest_1"};

class SmallIslandTest : public ::testing::Test {
protected:
    void Start(bool withScript) {
        world.reset();  // singletons of the last run go with their world
        WorldSettings s;
        s.assetRoot = GameAssetRoot();
        s.dataRoot = data.path();
        world = std::make_unique<World>(s);
        ::tw::Status loaded = world->LoadSceneNow("SmallIsland");
        ASSERT_TRUE(loaded.ok()) << loaded.error();
        if (withScript) {
            auto script = InputScript::Load(GameAssetRoot() / "input/small-island.txt");
            ASSERT_TRUE(script.ok()) << script.error();
            world->System<InputScriptPlayer>().SetScript(std::move(script).value());
        }
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i)
            world->Frame(1.0f / 60);
    }
    UnlockableController& Unlockable(const std::string& key) {
        for (auto* u : world->FindObjectsOfType<UnlockableController>(true))
            if (u->unlockKey == key)
                return *u;
        ADD_FAILURE() << "no unlockable " << key;
        static UnlockableController none;
        return none;
    }
    Models::GameData Record() {
        auto bytes = ReadWholeFile(data.path() / "GameData.save");
        EXPECT_TRUE(bytes.ok());
        auto record = DecodeGameData(bytes.value());
        EXPECT_TRUE(record.ok()) << record.error();
        return record.value();
    }

    TempFolder data;
    std::unique_ptr<World> world;
};

TEST_F(SmallIslandTest, AutoplayPaysForTwoTilesTheBridgeAndTheChestAndARestartKeepsThem) {
    Start(true);
    Frames(2800);
    world->System<Storage>().Flush();

    for (const char* key : kPaid) {
        auto bytes = ReadWholeFile(data.path() / (std::string(key) + ".save"));
        ASSERT_TRUE(bytes.ok()) << key << ": " << bytes.error();
        auto saved = DecodeSavedGame(bytes.value());
        ASSERT_TRUE(saved.ok()) << key;
        EXPECT_TRUE(saved->Unlocked) << key;
        EXPECT_EQ(Unlockable(key).gameObject().name, key) << "objects carry their keys";
    }
    EXPECT_EQ(Unlockable("Land_4").status, Status::Locked) << "the road's last tile is not paid";
    EXPECT_EQ(Unlockable("Land_19").status, Status::Locked) << "the bridge opened its landing";
    EXPECT_EQ(Unlockable("Land_20").status, Status::Disable);
    GameObject* guidance = world->Find("/Guidance");
    ASSERT_NE(guidance, nullptr);
    ASSERT_NE(guidance->Find("BridgeArrow"), nullptr);
    EXPECT_FALSE(guidance->Find("BridgeArrow")->activeSelf()) << "the bridge is open";
    Models::GameData record = Record();
    EXPECT_TRUE(record.ShovelUnlocked);
    EXPECT_EQ(record.GetMaterialCount(MaterialType::Coin), 60 - 10 - 20 - 15 - 10);
    const int32_t level = record.TotalLevel;

    // A restart from the same folder, without input.
    Start(false);
    Frames(1);
    PlatformController& road = *Unlockable("Land_3").GetComponent<PlatformController>();
    GameObject& roadRoot = *road.RoadBack_1->parent();
    EXPECT_LT(roadRoot.localScale.x, 0.5f) << "the opened road grows in again";
    EXPECT_EQ(roadRoot.localScale.y, 1.0f);
    for (const char* key : {"Land_3", "Land_6", "Bridge_18"})
        EXPECT_EQ(Unlockable(key).status, Status::Unlocked) << key;
    EXPECT_FALSE(Unlockable("Chest_1").gameObject().activeSelf()) << "an opened chest stays gone";
    EXPECT_TRUE(GameDataController::Instance->GameData.ShovelUnlocked);
    for (auto* fb : world->FindObjectsOfType<FeedbackPlayer>(true))
        EXPECT_FALSE(fb->IsPlaying()) << fb->gameObject().Path() << " plays on a restart";
    Frames(30);
    EXPECT_FLOAT_EQ(roadRoot.localScale.x, 1.0f);
    EXPECT_EQ(road.look.chosen, true);
    EXPECT_EQ(GameDataController::Instance->GameData.TotalLevel, level) << "no unlock counted";
    EXPECT_EQ(GameDataController::Instance->GameData.GetMaterialCount(MaterialType::Coin), 5);
}

// The bridge hint follows the first road tile whatever the player holds then: a player who
// spent the welcome coins elsewhere first still reads it, and no guide is left waiting at the
// head of the queue for coins the island may no longer hand out.
TEST_F(SmallIslandTest, BridgeHintShowsAfterTheRoadTileWithFewCoinsLeft) {
    Start(false);
    Frames(60 * 8);  // the welcome guide runs its time and hands out its coins
    ASSERT_TRUE(GameDataController::Instance);
    GameDataController::Instance->GameData.SetMaterial(MaterialType::Coin, 0);
    Unlockable("Land_3").Unlock(true);
    GuiadanceController* guidance = LevelController::instance->guiadanceController.get();
    ASSERT_NE(guidance, nullptr);
    bool shown = false;
    for (int i = 0; i < 60 * 4 && !shown; ++i) {
        Frames(1);
        shown = guidance->ui->activeSelf() && guidance->desc &&
                guidance->desc->text.find("bridge") != std::string::npos;
    }
    EXPECT_TRUE(shown) << "the hint waits at the head of the queue";
    Frames(60 * 6);
    EXPECT_TRUE(guidance->guides.empty()) << "it moves on after its time";
}

}  // namespace
}  // namespace tw::test
