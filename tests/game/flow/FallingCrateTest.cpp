// The shipped demonstration scene, end to end: a crate falls onto the floor through a
// trigger, the trigger pays coins through a floating marker, and the HUD reads the coins
// back from the save file after a restart.
#include <gtest/gtest.h>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "platform/physics/TriggerRelay.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

class FallingCrateTest : public SceneFixture {
protected:
    FallingCrateTest() : SceneFixture(GameAssetRoot()) {}
};

TEST_F(FallingCrateTest, CrateLandsTriggerPaysAndTheHudRemembersAfterARestart) {
    ASSERT_TRUE(world.LoadSceneNow("FallingCrate").ok()) << world.sceneLoadError();
    GameObject& crate = *world.Find("/Crate");
    auto& relay = *world.Find("/Sensor")->GetComponent<TriggerRelay>();

    // Falling from 6 units, it reaches the sensor (top at 2) in well under a second.
    Step(0.5);
    EXPECT_EQ(relay.enterCount(), 0);
    Step(0.6);
    EXPECT_EQ(relay.enterCount(), 1);

    // It comes to rest on the floor (top at 0) and stays inside: no second entry.
    Step(3.0);
    EXPECT_NEAR(crate.position().y, 0.5f, 0.1f);
    EXPECT_EQ(relay.enterCount(), 1);
    EXPECT_EQ(relay.exitCount(), 0);
    EXPECT_EQ(GameDataController::Instance->GameData.GetMaterialCount(MaterialType::Coin), 5);
}

TEST(FallingCrateRestartTest, TheHudReadsTheSavedCoinsAtTheFirstFrame) {
    TempFolder data;
    const auto settings = [&] {
        WorldSettings s;
        s.assetRoot = GameAssetRoot();
        s.dataRoot = data.path();
        return s;
    };
    {
        World first(settings());
        ASSERT_TRUE(first.LoadSceneNow("FallingCrate").ok());
        for (int i = 0; i < 180; ++i)
            first.Frame(1.0f / 60.0f);
        ASSERT_EQ(GameDataController::Instance->GameData.GetMaterialCount(MaterialType::Coin), 5);
    }
    // The game quits; the next start reads the save file.
    World restarted(settings());
    ASSERT_TRUE(restarted.LoadSceneNow("FallingCrate").ok());
    restarted.Frame(1.0f / 60.0f);
    EXPECT_EQ(restarted.Find("/Hud/CoinText")->GetComponent<Text>()->text, "5");
}

}  // namespace
}  // namespace tw::test
