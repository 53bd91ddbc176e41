// What the boot tells the platform kits, and in which order; the tap-to-start label's pulse;
// and the GDPR entry point a platform callback reaches.
#include <gtest/gtest.h>

#include "game/flow/GameDataController.h"
#include "game/flow/MainUIController.h"
#include "game/state/SaveFormat.h"
#include "platform/kits/Kits.h"
#include "platform/storage/Storage.h"
#include "platform/ui/Text.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Kits that write every call into one journal, so the order across kits shows.
struct FakeAnalytics : AnalyticsKit {
    explicit FakeAnalytics(Journal& j) : j(j) {}
    void Initialize() override { j.Add("analytics.Initialize"); }
    void LevelComplete(int32_t, int32_t) override { j.Add("analytics.LevelComplete"); }
    void ProgressionComplete(const std::string&) override { j.Add("analytics.Progression"); }
    Journal& j;
};
struct FakePublisher : PublisherKit {
    explicit FakePublisher(Journal& j) : j(j) {}
    void GameStarted() override { j.Add("publisher.GameStarted"); }
    void LevelComplete(int32_t) override { j.Add("publisher.LevelComplete"); }
    void HideDebugPanel() override { j.Add("publisher.HideDebugPanel"); }
    Journal& j;
};
struct FakeAds : AdMediationKit {
    explicit FakeAds(Journal& j) : j(j) {}
    void SetSdkKey(const std::string& key) override { j.Add("ads.SetSdkKey " + key); }
    void SetUserId(const std::string& id) override { j.Add("ads.SetUserId " + id); }
    void SetVerboseLogging(bool on) override {
        j.Add(std::string("ads.SetVerboseLogging ") + (on ? "on" : "off"));
    }
    void Initialize() override { j.Add("ads.Initialize"); }
    Journal& j;
};
struct FakeAttribution : AttributionKit {
    explicit FakeAttribution(Journal& j) : j(j) {}
    void Start(const AttributionConfig& c) override {
        j.Add("attribution.Start " + c.appToken + " " + c.environment + " " + c.logLevel +
              (c.allowSuppressLogLevel ? " suppress" : "") +
              (c.sendInBackground ? " background" : ""));
    }
    Journal& j;
};
struct FakeSocial : SocialKit {
    FakeSocial(Journal& j, bool up) : j(j), up(up) {}
    bool IsInitialized() const override { return up; }
    void Initialize(std::function<void()> done) override {
        j.Add("social.Initialize");
        onInitialized = std::move(done);
    }
    void ActivateApp() override { j.Add("social.ActivateApp"); }
    Journal& j;
    bool up;
    std::function<void()> onInitialized;
};

class BootKitsTest : public SceneFixture {
protected:
    BootKitsTest() : SceneFixture(GameAssetRoot()) {}

    /// Boots the game with recording kits; `socialUp` is what the social kit says of itself.
    FakeSocial& Boot(bool socialUp) {
        Kits& kits = world.System<Kits>();
        kits.Replace(std::make_unique<FakeAnalytics>(journal));
        kits.Replace(std::make_unique<FakePublisher>(journal));
        kits.Replace(std::make_unique<FakeAds>(journal));
        kits.Replace(std::make_unique<FakeAttribution>(journal));
        auto social = std::make_unique<FakeSocial>(journal, socialUp);
        FakeSocial& s = *social;
        kits.Replace(std::move(social));
        Status loaded = world.LoadSceneNow("Start");
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        return s;
    }
    std::string DeviceId() { return world.System<Kits>().deviceUniqueIdentifier(); }

    Journal journal;
};

TEST_F(BootKitsTest, CreationStartsAnalyticsSocialAndAdsInOrderThenTheFirstFrameTheRest) {
    FakeSocial& social = Boot(false);
    const std::string key = world.System<Kits>().settings().adSdkKey;
    const std::vector<std::string> atCreation = {
        "analytics.Initialize",        "social.Initialize",        "ads.SetSdkKey " + key,
        "ads.SetUserId " + DeviceId(), "ads.SetVerboseLogging on", "ads.Initialize",
    };
    EXPECT_EQ(journal.lines, atCreation);
    ASSERT_TRUE(social.onInitialized);

    // The social kit reports the app's activation only once it is up.
    social.onInitialized();
    ASSERT_EQ(journal.lines.size(), atCreation.size() + 1);
    EXPECT_EQ(journal.lines.back(), "social.ActivateApp");

    // The first frame hides the publisher's panel and starts attribution, once each.
    journal.Clear();
    Frames(3);
    std::vector<std::string> firstFrame = journal.lines;
    std::sort(firstFrame.begin(), firstFrame.end());
    const std::string token = world.System<Kits>().settings().attributionAppToken;
    EXPECT_EQ(firstFrame, (std::vector<std::string>{
                              "attribution.Start " + token + " production info suppress background",
                              "publisher.HideDebugPanel"}));
    EXPECT_NE(world.Find("/Attribution"), nullptr) << "the kit's own scene object";
}

TEST_F(BootKitsTest, ASocialKitAlreadyUpOnlyHearsTheActivation) {
    Boot(true);
    ASSERT_GE(journal.lines.size(), 2u);
    EXPECT_EQ(journal.lines[0], "analytics.Initialize");
    EXPECT_EQ(journal.lines[1], "social.ActivateApp");
    EXPECT_EQ(std::count(journal.lines.begin(), journal.lines.end(), "social.Initialize"), 0);
}

TEST_F(BootKitsTest, GdprOpenMarksTheRecordAndSavesIt) {
    Boot(false);
    GameDataController& gdc = *GameDataController::Instance;
    ASSERT_FALSE(gdc.GameData.IsGDPRCountry);
    const int saves = gdc.saveCount();
    gdc.GDPR_OnOpen();
    EXPECT_TRUE(gdc.GameData.IsGDPRCountry);
    EXPECT_EQ(gdc.saveCount(), saves + 1);
    DataFolder& folder = world.System<Storage>().folder();
    auto bytes = folder.Read(GameDataController::kSaveName);
    ASSERT_TRUE(bytes.ok()) << bytes.error();
    auto saved = DecodeGameData(bytes.value());
    ASSERT_TRUE(saved.ok()) << saved.error();
    EXPECT_TRUE(saved.value().IsGDPRCountry);
}

class TapToStartTest : public SceneFixture {};

TEST_F(TapToStartTest, LabelPulsesBetweenFullAndAFifthUntilItsObjectGoesAway) {
    GameObject& screen = world.CreateObject("StartScreen");
    screen.SetActive(false);
    Text& label = world.CreateObject("TapToStart").AddComponent<Text>();
    label.SetAlpha(0.5f);
    auto& pulse = screen.AddComponent<MainUIController>();
    pulse.tapToStartText = Ref<Text>(&label);
    screen.SetActive(true);
    EXPECT_FLOAT_EQ(label.alpha(), 1) << "full at once";

    // Half a second at full, a fade to 0.2 over 0.6 s, back to 1 over 0.6 s, held 0.4 s more:
    // a cycle of 1.6 s that starts again at 2.1 s. Fades ease out: three quarters of the way
    // at half their time.
    struct Sample {
        double at;
        float alpha;
    };
    const Sample samples[] = {{0.45, 1}, {0.8, 0.4f},       {1.1, 0.2f},   {1.8, 1},
                              {2.05, 1}, {2.1 + 0.6, 0.2f}, {2.1 + 1.3, 1}};
    double now = 0;
    for (const Sample& s : samples) {
        SCOPED_TRACE(s.at);
        Step(s.at - now);
        now = s.at;
        EXPECT_NEAR(label.alpha(), s.alpha, 0.06f);
    }
    const double fadingFrom = now;
    Step(2.1 + 1.6 + 0.3 - fadingFrom);  // part-way down the third cycle's fade
    const float midFade = label.alpha();
    EXPECT_LT(midFade, 0.95f);
    EXPECT_GT(midFade, 0.25f);

    // Switched off mid-fade: the sequence ends and starting again restarts from full.
    screen.SetActive(false);
    Step(3);
    screen.SetActive(true);
    EXPECT_FLOAT_EQ(label.alpha(), 1);
    Step(0.45);
    EXPECT_NEAR(label.alpha(), 1, 0.02f) << "the new pulse waits its half second";

    // Switching off only the component stops the pulse as well: the fade under way ends and
    // the label stays faint.
    Step(0.2);
    pulse.SetEnabled(false);
    Step(1);
    EXPECT_NEAR(label.alpha(), 0.2f, 1e-3);
    Step(2);
    EXPECT_NEAR(label.alpha(), 0.2f, 1e-3);
}

}  // namespace
}  // namespace tw::test
