// The shipped island's guides as a newcomer meets them, headless at the default 1080x1920:
// the welcome guide stays fully typed while nobody touches the screen, no guide is taken
// away half-typed, what a guide points at is there and where its text says, the panel
// leaves the worker and the guide's goal in view, the first machine and the first grave get
// their guides, and the demo island's gift survives a game closed during its guide.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/guidance/GuiadanceController.h"
#include "game/guidance/GuidanceItemController.h"
#include "game/guidance/Utf16.h"
#include "game/player/PlayerController.h"
#include "game/state/SaveFormat.h"
#include "game/world/UnlockableController.h"
#include "platform/camera/Camera.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Storage.h"
#include "platform/ui/RectTransform.h"
#include "support/SceneFixture.h"
#include "support/ScriptedPointer.h"

namespace tw::test {
namespace {

constexpr const char* kIsland = "Scenes/Concept/Concept6";

class IslandGuidesTest : public ::testing::Test {
protected:
    /// A new game: an empty data folder.
    void Fresh() {
        world.reset();
        data = std::make_unique<TempFolder>();
    }
    /// A new run on the same data folder, as a player starting the game again.
    void Start(const char* scene) {
        if (world)
            world->System<Storage>().Flush();
        world.reset();  // singletons of the last run go with their world
        WorldSettings s;
        s.assetRoot = GameAssetRoot();
        s.dataRoot = data->path();
        world = std::make_unique<World>(s);
        ::tw::Status loaded = world->LoadSceneNow(scene);
        ASSERT_TRUE(loaded.ok()) << loaded.error();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            world->Frame(1.0f / 60);
            Watch();
        }
    }
    /// Runs frames until `done` holds; false if it did not within `seconds`.
    bool RunUntil(const std::function<bool()>& done, double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            if (done())
                return true;
            Frames(1);
        }
        return done();
    }
    GuiadanceController& Queue() {
        LevelController* level = LevelController::instance.get();
        EXPECT_TRUE(level && level->guiadanceController);
        return *level->guiadanceController;
    }
    GuidanceItemController& Item(const std::string& name) {
        GameObject* o = world->Find("/Guidance/" + name);
        EXPECT_NE(o, nullptr) << name;
        return *o->GetComponent<GuidanceItemController>();
    }
    UnlockableController& Unlockable(const std::string& key) {
        for (auto* u : world->FindObjectsOfType<UnlockableController>(true))
            if (u->unlockKey == key)
                return *u;
        ADD_FAILURE() << "no unlockable " << key;
        static UnlockableController none;
        return none;
    }
    /// The text on the panel, fully typed.
    bool FullyShown(const std::string& text) {
        auto shown = Queue().Shown();
        return shown && shown->text == text && shown->typed == Utf8Characters(text);
    }
    bool ShowsGuide(const std::string& item, size_t index = 0) {
        return FullyShown(Item(item).guides[index].Description);
    }
    int32_t Held(MaterialType m) {
        return GameDataController::Instance->GameData.GetMaterialCount(m);
    }
    void Give(MaterialType m, int32_t n) {
        GameDataController::Instance->GameData.SetMaterial(m, n);
    }
    Rect PanelRect() { return Queue().ui->GetComponent<RectTransform>()->ScreenRect(); }
    /// A tap in the middle of the guidance panel.
    void TapPanel() {
        const Rect r = PanelRect();
        ScriptedPointer(*world).Tap(r.center().x, r.center().y);
        Frames(1);
    }
    /// Every frame: a guide whose text leaves the panel had it there in full.
    void Watch() {
        const LevelController* level = LevelController::instance.get();
        if (!level || !level->guiadanceController)
            return;  // the boot screen
        auto shown = Queue().Shown();
        const std::string now = shown ? std::string(shown->text) : std::string();
        if (!watched_.empty() && now != watched_) {
            EXPECT_EQ(watchedTyped_, Utf8Characters(watched_))
                << "taken away half-typed: \"" << watched_ << "\" at " << world->time() << " s";
        }
        watched_ = now;
        watchedTyped_ = shown ? shown->typed : 0;
    }

    std::unique_ptr<TempFolder> data = std::make_unique<TempFolder>();
    std::unique_ptr<World> world;
    std::string watched_;
    int32_t watchedTyped_ = 0;
};

TEST_F(IslandGuidesTest, FifteenSecondsIntoAFreshGameWithoutInputTheWelcomeGuideIsFullyTyped) {
    Start("Start");  // the boot screen, which opens the island after its loading bar
    Frames(15 * 60);
    ASSERT_NE(world->Find("/Guidance/Welcome"), nullptr) << "the island is open";
    EXPECT_TRUE(ShowsGuide("Welcome"));
    EXPECT_EQ(Queue().Shown()->title, "Vizu Ridoz");
    EXPECT_TRUE(LevelController::instance->playing)
        << "the guide asks the player to walk, so play runs under it";
    EXPECT_TRUE(Queue().ui->activeSelf());
}

// The opening as a newcomer plays it: each guide stays until its step is done, the next
// follows only then, and the chest's guide points at a pad that is there.
TEST_F(IslandGuidesTest, OpeningGuidesFollowTheStepsAndPointAtWhatIsThere) {
    Start(kIsland);
    ASSERT_TRUE(RunUntil([&] { return ShowsGuide("Welcome"); }, 10));
    Frames(10 * 60);
    EXPECT_TRUE(ShowsGuide("Welcome")) << "no timer takes it away";

    // Both coins reach the counter: the step is done and the chest's guide follows.
    Give(MaterialType::Coin, 20);
    ASSERT_TRUE(RunUntil([&] { return ShowsGuide("Chest"); }, 10));
    UnlockableController& chest = Unlockable("Chest_1");
    EXPECT_EQ(chest.status, UnlockableController::Status::Locked) << "its pad is out";
    GameObject* pad = chest.gameObject().Find("PaymentArea");
    ASSERT_NE(pad, nullptr);
    EXPECT_TRUE(pad->activeInHierarchy());
    GameObject& arrow = *Item("Chest").guides[0].Arrow;
    EXPECT_TRUE(arrow.activeSelf());
    EXPECT_LT(glm::length(arrow.position() - pad->position()), 1.0f) << "the arrow marks the pad";
    const std::string& text = Item("Chest").guides[0].Description;
    ASSERT_NE(text.find("to the left of the chest"), std::string::npos);
    EXPECT_LT(pad->position().x, chest.gameObject().position().x - 2)
        << "left as the camera looks (+z ahead, +x right)";
    EXPECT_LT(std::abs(pad->position().z - chest.gameObject().position().z), 2.0f);

    // Paying the chest is the step; the first tree's guide follows, then waits for 10 wood.
    chest.Unlock(true);
    ASSERT_TRUE(RunUntil([&] { return ShowsGuide("FirstTree", 0); }, 10));
    Give(MaterialType::Wood, 1);
    ASSERT_TRUE(RunUntil([&] { return !Queue().isActive; }, 2));
    Frames(60);
    EXPECT_FALSE(Queue().Shown()) << "the pad's guide waits for ten wood";
    Give(MaterialType::Wood, 10);
    EXPECT_TRUE(RunUntil([&] { return ShowsGuide("FirstTree", 1); }, 10));
}

TEST_F(IslandGuidesTest, FirstMachineAndFirstGraveGetTheirGuides) {
    struct Case {
        const char* unlock;
        const char* item;
        std::vector<const char*> words;  // what goes in, what comes out, where it goes
    };
    const Case cases[] = {
        {"Building_7", "FirstMachine", {"wood", "planks", "counter"}},
        {"Land_32", "FirstGrave", {"grave", "Shovel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unlock);
        Fresh();
        Start(kIsland);
        Frames(2);
        Queue().guides.clear();  // the opening's guides are another test's
        Queue().GetNextGuide();
        Frames(2);
        Unlockable(c.unlock).Unlock(true);
        ASSERT_TRUE(RunUntil([&] { return ShowsGuide(c.item); }, 10));
        std::string all;
        for (const auto& g : Item(c.item).guides)
            all += g.Description + " ";
        for (const char* w : c.words)
            EXPECT_NE(all.find(w), std::string::npos) << w;
    }
}

// During a close-up and after it, the worker and the guide's goal stay above the panel and
// below the counters, on screen.
TEST_F(IslandGuidesTest, ThePanelLeavesTheWorkerAndTheGoalInView) {
    struct Case {
        const char* item;
        size_t guide;
        Vec3 worker;  // where the worker stands when the guide comes
    };
    const Case cases[] = {
        {"Chest", 0, {0, 0, -6}},          // where he starts: the welcome tapped away
        {"Chest", 0, {1, 0, 6}},           // the second coin
        {"Chest", 0, {-5, 0, 4}},          // the first coin
        {"FirstTree", 0, {0, 0, 2}},       // the chest's pad
        {"FirstTree", 1, {-5, 0, -2}},     // chopping the first tree
        {"FirstMachine", 0, {15, 0, 17}},  // the sawmill's pad
        {"FirstGrave", 0, {-29, 0, 36}},   // the graveyard's pad
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.item) + "#" + std::to_string(c.guide));
        Fresh();
        Start(kIsland);
        Frames(2);
        GuidanceItemController& item = Item(c.item);
        PlayerController& worker = *PlayerController::instance;
        worker.gameObject().SetPosition(c.worker);
        if (std::string(c.item) == "Chest") {
            Give(MaterialType::Coin, 20);  // queued at the start, after the welcome
        } else {
            Queue().guides.clear();
            Queue().GetNextGuide();
            Frames(2);
            Give(MaterialType::Wood, c.guide == 1 ? 10 : 0);
            for (size_t i = 0; i < c.guide; ++i)
                item.guides[i].StayForStep = false, item.guides[i].DurationNew = 0.01f;
            item.ShowGuide();
        }
        // The close-up's blend has ended when the text is nearly typed.
        const std::string& text = item.guides[c.guide].Description;
        ASSERT_TRUE(RunUntil(
            [&] {
                auto shown = Queue().Shown();
                return shown && shown->text == text && shown->typed >= Utf8Characters(text) - 3;
            },
            15));
        const Vec3 goal = item.guides[c.guide].Arrow->position();
        const Rect panel = PanelRect();
        auto check = [&](const char* when) {
            const Camera* cam = Camera::Main(*world);
            ASSERT_NE(cam, nullptr);
            for (Vec3 p : {worker.transform().position() + Vec3(0, 1, 0), goal}) {
                const Vec3 s = cam->WorldToScreenPoint(p);
                EXPECT_GT(s.z, 0) << when;
                EXPECT_GT(s.y, panel.max().y + 30) << when << ": under the panel";
                EXPECT_LT(s.y, world->screenHeight - 260.0f) << when << ": under the counters";
                EXPECT_GT(s.x, 40) << when;
                EXPECT_LT(s.x, world->screenWidth - 40.0f) << when;
            }
        };
        ASSERT_FALSE(world->Find("/MainCamera")->GetComponent<CameraBrain>()->IsBlending());
        check("close-up");
        if (item.guides[c.guide].StayForStep) {
            Frames(150);  // back on the worker, the panel still up
            ASSERT_TRUE(Queue().WaitingForStep());
            const Vec3 s = Camera::Main(*world)->WorldToScreenPoint(worker.transform().position());
            EXPECT_GT(s.y, panel.max().y + 30) << "follow view: under the panel";
        }
    }
}

// The demo island's welcome guide grants 60 coins through a marker that flies to the HUD.
// A game closed while the guide is up, or while the marker flies, shows the guide again and
// grants the coins once; afterwards the guide never comes back.
TEST_F(IslandGuidesTest, AGiftIsNeitherLostNorDoubledByAQuitDuringItsGuide) {
    GuidanceItemController* welcome = nullptr;
    auto welcomeUp = [&] {
        welcome = &Item("Welcome");
        return ShowsGuide("Welcome");
    };
    Start("SmallIsland");
    ASSERT_TRUE(RunUntil(welcomeUp, 10));
    Start("SmallIsland");  // quit during the guide
    ASSERT_TRUE(RunUntil(welcomeUp, 10)) << "shown again";
    ASSERT_TRUE(RunUntil([&] { return !Queue().isActive; }, 10));
    EXPECT_EQ(Held(MaterialType::Coin), 0) << "the coins are still on their way";
    EXPECT_FALSE(GameDataController::Instance->IsGuidanceCompleted(welcome->CompletionId()));
    Start("SmallIsland");  // quit while the marker flies
    ASSERT_TRUE(RunUntil(welcomeUp, 10)) << "shown again";
    ASSERT_TRUE(RunUntil([&] { return Held(MaterialType::Coin) > 0; }, 15));
    EXPECT_EQ(Held(MaterialType::Coin), 60);
    EXPECT_TRUE(GameDataController::Instance->IsGuidanceCompleted(welcome->CompletionId()));

    Start("SmallIsland");
    Frames(8 * 60);
    EXPECT_FALSE(Queue().Shown()) << "done for good";
    EXPECT_EQ(Held(MaterialType::Coin), 60);
}

}  // namespace
}  // namespace tw::test
