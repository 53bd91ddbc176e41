// Loose coins in a small yard (tests/data/assets/scenes/graves/Coins.json): how a coin
// settles (by touching the floor or by time), its extra fall, the pull to the point above
// the worker, and the one credit of its coins when its icon reaches the HUD.
#include <gtest/gtest.h>

#include "game/flow/GameDataController.h"
#include "game/graves/MoneyController.h"
#include "game/player/PlayerController.h"
#include "game/state/SaveFormat.h"
#include "platform/core/Layers.h"
#include "platform/physics/Physics.h"
#include "platform/storage/Storage.h"
#include "platform/ui/Text.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

class CoinPickupTest : public SceneFixture {
protected:
    void SetUp() override {
        Status s = world.LoadSceneNow("graves/Coins");
        ASSERT_TRUE(s.ok()) << s.error();
        worker = world.Find("/Worker");
        Frames(1);
    }

    /// A coin dropped at `at`; `falls` false keeps it hanging in the air.
    MoneyController& Drop(Vec3 at, bool falls = true) {
        auto t = world.assets().LoadTemplate("templates/graves/Coin");
        EXPECT_TRUE(t.ok()) << t.error();
        GameObject& coin = world.Instantiate(*t.value(), at, Identity());
        coin.GetComponent<Rigidbody>()->useGravity = falls;
        return *coin.GetComponent<MoneyController>();
    }

    int32_t Coins() const {
        return GameDataController::Instance->GameData.GetMaterialCount(MaterialType::Coin);
    }

    const std::string& CounterText() const {
        return world.Find("/Hud/Counters/CoinText")->GetComponent<Text>()->text;
    }

    GameObject* worker = nullptr;
};

TEST_F(CoinPickupTest, ACoinSettlesOnItsFirstTouchOrAfterTimeWhicheverComesFirst) {
    struct Case {
        const char* what;
        float height;  // of the coin's centre above the floor
        bool falls;
        double settlesBy;     // seconds after its first frame; it has not settled 1 frame before
        bool kinematicAfter;  // at 1 s: only a touch makes the body kinematic
    };
    const Case cases[] = {
        // Resting on the floor: touches in its first steps, settles 0.2 s later.
        {"lying on the floor", 0.29f, true, 0.25, true},
        // Hanging in the air: never touches, settles at 0.4 s, its body stays dynamic.
        {"hanging in the air", 5, false, 0.42, false},
        // A long fall: the time settles it first, in the air; the touch comes later.
        {"dropped from high up", 40, true, 0.42, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MoneyController& coin = Drop(Vec3(0, c.height, 0), c.falls);
        Ref<MoneyController> ref(&coin);
        Frames(1);  // the coin's first frame
        double t = 1.0 / 60;
        while (!coin.bounce && t < 2) {
            Frames(1);
            t += 1.0 / 60;
        }
        EXPECT_LE(t, c.settlesBy + 1e-6);
        EXPECT_GT(t, c.settlesBy - 0.06) << "not much earlier than the rule says";
        Step(1.5);
        ASSERT_TRUE(ref);
        EXPECT_EQ(coin.rb->isKinematic, c.kinematicAfter);
        if (c.kinematicAfter) {
            EXPECT_EQ(coin.gameObject().layer, NameToLayer("Default"));
            auto* sphere = coin.GetComponent<SphereCollider>();
            EXPECT_TRUE(sphere->isTrigger);
            EXPECT_FLOAT_EQ(sphere->radius, 1.5f) << "the settled coin's reach";
        }
        world.Destroy(&coin.gameObject());
        Frames(1);
    }
}

TEST_F(CoinPickupTest, AnUnsettledCoinFallsFasterThanGravityAlone) {
    MoneyController& coin = Drop(Vec3(0, 60, 0));
    Step(0.3);
    // Gravity alone would give about -3 m/s after 0.3 s; the extra 100 units/s^2 adds ~-28.
    EXPECT_LT(coin.rb->velocity().y, -25.0f);
    EXPECT_FALSE(coin.bounce);
    Step(0.2);
    ASSERT_TRUE(coin.bounce);
    const float settled = coin.rb->velocity().y;
    Step(0.1);
    EXPECT_NEAR(coin.rb->velocity().y - settled, -9.81f * 0.1f, 0.3f)
        << "once settled only gravity pulls it";
}

TEST_F(CoinPickupTest, ANearbyWorkerPullsTheCoinOnlyOnceSettledAndItCreditsOnce) {
    worker->SetPosition(Vec3(3, 0, 0));  // within 6 units from the start
    MoneyController& coin = Drop(Vec3(0, 0.29f, 0));
    Ref<MoneyController> ref(&coin);
    GameObject* icon = coin.moneyIcon.get();
    const int32_t before = Coins();
    Frames(2);
    EXPECT_FALSE(coin.picked) << "a coin that has not settled is not pulled";
    while (!coin.bounce)
        Frames(1);
    EXPECT_FALSE(coin.picked);
    Frames(1);
    EXPECT_TRUE(coin.picked) << "the pull starts in the first frame after settling";
    EXPECT_TRUE(coin.rb->isKinematic);
    EXPECT_FALSE(coin.cl->enabled());

    // The coin at the worker's feet rises to 5 units above them before it arrives.
    float highest = 0;
    while (!coin.reachToPlayer) {
        Frames(1);
        highest = std::max(highest, coin.transform().position().y);
    }
    EXPECT_GT(highest, 3.9f);
    EXPECT_FALSE(coin.money->activeSelf());
    EXPECT_TRUE(icon->parent()->activeSelf());
    EXPECT_EQ(Coins(), before) << "nothing is credited before the icon reaches the HUD";

    Step(0.25);
    EXPECT_EQ(Coins(), before);
    Step(0.1);
    EXPECT_EQ(Coins(), before + 10);
    EXPECT_FALSE(ref) << "the coin is removed right after its credit";
    Step(1);
    EXPECT_EQ(Coins(), before + 10);
    EXPECT_EQ(CounterText(), std::to_string(before + 10)) << "the HUD counts the first coin";

    // A second coin adds its own ten, no more.
    Drop(Vec3(0, 0.29f, 0));
    Step(2);
    EXPECT_EQ(Coins(), before + 20);
    EXPECT_EQ(CounterText(), std::to_string(before + 20));

    world.System<Storage>().Flush();
    auto bytes = world.System<Storage>().folder().Read("/GameData.save");
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    auto saved = DecodeGameData(bytes.value());
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_EQ(saved.value().GetMaterialCount(MaterialType::Coin), before + 20);
}

TEST_F(CoinPickupTest, AFarWorkerLeavesTheCoinAndTheSceneSetsItsAmount) {
    MoneyController& coin = Drop(Vec3(0, 0.29f, 0));
    coin.moneyAmount = 25;
    worker->SetPosition(Vec3(6.5f, 0, 0));
    Step(1);
    EXPECT_TRUE(coin.bounce);
    EXPECT_FALSE(coin.picked) << "6.5 units is out of reach";
    const int32_t before = Coins();
    worker->SetPosition(Vec3(5.5f, 0, 0));
    Step(2);
    EXPECT_EQ(Coins(), before + 25);
}

}  // namespace
}  // namespace tw::test
