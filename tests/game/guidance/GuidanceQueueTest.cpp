// The guidance queue in a small fixture scene (tests/data/assets/scenes/GuidanceFixture.json):
// start delays, the close-up wait, typing one code unit every 0.02 s, dismissal by time and
// by tap, run-once items, material conditions and the order of the queue's events. Frames
// here last 0.02 s, so one typing step is one frame and a second is 50 frames.
#include <gtest/gtest.h>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/guidance/ArrowController.h"
#include "game/guidance/GuiadanceController.h"
#include "game/guidance/GuidanceItemController.h"
#include "game/player/PlayerController.h"
#include "game/state/SaveFormat.h"
#include "game/world/UnlockableController.h"
#include "platform/storage/Storage.h"
#include "support/SceneFixture.h"
#include "support/ScriptedPointer.h"

namespace tw::test {
namespace {

constexpr float kFrame = 0.02f;

class GuidanceQueueTest : public SceneFixture {
protected:
    void SetUp() override {
        Status s = world.LoadSceneNow("GuidanceFixture");
        ASSERT_TRUE(s.ok()) << s.error();
        level = LevelController::instance.get();
        ASSERT_NE(level, nullptr);
        queue = level->guiadanceController.get();
        ASSERT_NE(queue, nullptr);
        worker = level->playerController.get();
        ASSERT_NE(worker, nullptr);
        gdc = GameDataController::Instance.get();
        Run(1);  // the first frame opens the play gate
        ASSERT_TRUE(level->playing);
        queue->OnShow.AddListener([this] { journal.Add("show"); });
        queue->OnHide.AddListener([this] { journal.Add("hide"); });
    }

    void Run(int frames) { Frames(frames, kFrame); }
    void Seconds(double s) { Run(static_cast<int>(s / kFrame + 0.5)); }

    GuidanceItemController& Item(const char* name) {
        return *world.Find("/Guides")->Find(name)->GetComponent<GuidanceItemController>();
    }
    /// Records each guide's dismissal under "done NAME#INDEX".
    GuidanceItemController& Listen(const char* name) {
        GuidanceItemController& item = Item(name);
        for (size_t i = 0; i < item.guides.size(); ++i)
            item.guides[i].OnCompleted.AddListener([this, name, i] {
                journal.Add("done " + std::string(name) + "#" + std::to_string(i));
            });
        return item;
    }
    GameObject& Panel() { return *world.Find("/Hud")->Find("Panel"); }
    const std::string& Shown() {
        return world.Find("/Hud")->Find("Panel/Text")->GetComponent<Text>()->text;
    }
    const std::string& Title() {
        return world.Find("/Hud")->Find("Panel/Title")->GetComponent<Text>()->text;
    }
    GameObject* Arrow(const char* name) { return world.Find("/Arrows")->Find(name); }
    VirtualCamera& Camera(const char* name) {
        return *world.Find("/Cameras")->Find(name)->GetComponent<VirtualCamera>();
    }
    void Tap() {
        ScriptedPointer(world).Tap(500, 500);
        Run(1);
    }
    Models::GameData OnDisk() {
        auto bytes = world.System<Storage>().folder().Read(GameDataController::kSaveName);
        EXPECT_TRUE(bytes.ok()) << bytes.error();
        auto record = DecodeGameData(bytes.value());
        EXPECT_TRUE(record.ok()) << record.error();
        return record.value();
    }
    bool Waiting(GameObject& arrow) const {
        for (auto& m : worker->waitingMissions)
            if (m.get() == &arrow)
                return true;
        return false;
    }

    LevelController* level = nullptr;
    GuiadanceController* queue = nullptr;
    PlayerController* worker = nullptr;
    GameDataController* gdc = nullptr;
    Journal journal;
};

TEST_F(GuidanceQueueTest, TimedGuideWaitsCutsToTheCloseUpTypesAndMovesOnByItself) {
    GuidanceItemController& intro = Listen("Intro");
    GameObject& arrow = *Arrow("Mill");
    EXPECT_FALSE(arrow.activeSelf()) << "an item hides its arrows when it becomes active";

    intro.ShowGuide();
    EXPECT_EQ(queue->guides.size(), 2u);
    EXPECT_TRUE(queue->isActive) << "the start delay counts as showing";
    Seconds(0.98);
    EXPECT_TRUE(level->playing) << "play runs through the start delay";
    EXPECT_FALSE(arrow.activeSelf());

    Run(1);  // the delay is over: arrow, pause, close-up
    EXPECT_TRUE(arrow.activeSelf());
    EXPECT_TRUE(Waiting(arrow)) << "the worker's pointer leads to the arrow";
    EXPECT_FALSE(level->playing);
    EXPECT_TRUE(Camera("Mill").gameObject().activeSelf());
    EXPECT_EQ(Camera("Mill").Priority(), 11) << "one above the main camera that was active";
    EXPECT_FALSE(Panel().activeSelf()) << "nothing is typed during the camera's 1 s";

    Seconds(1.0);
    EXPECT_TRUE(Panel().activeSelf());
    EXPECT_EQ(Title(), "Vizu Ridoz");
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"show"}));

    Run(30);  // one code unit per 0.02 s
    EXPECT_EQ(Shown(), intro.guides[0].Description.substr(0, 31));
    Run(29);  // 60 units take 1.2 s
    EXPECT_EQ(Shown(), intro.guides[0].Description);
    EXPECT_EQ(queue->wordIndex, 60);
    EXPECT_EQ(queue->wordCount, 60);

    Tap();  // a tap on a finished timed guide does nothing
    EXPECT_EQ(queue->guides.size(), 2u);
    EXPECT_FALSE(Panel().Find("TapHint")->activeSelf()) << "it goes by itself: no tap hint";

    // Dismissed 3 s after the typing began, which was after the camera's wait.
    Run(150 - 60 - 1);
    EXPECT_EQ(queue->guides.size(), 2u);
    Run(1);
    EXPECT_EQ(queue->guides.size(), 1u);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"show", "done Intro#0"}));
    EXPECT_FALSE(level->playing) << "the next guide follows at once, still paused";
    EXPECT_TRUE(arrow.activeSelf()) << "an arrow stays until something hides it";
    EXPECT_EQ(Shown().size(), 1u) << "the next text starts from its first code unit";
}

TEST_F(GuidanceQueueTest, TapGuideCompletesItsTextOnATapAndGoesOnlyOnTheNext) {
    GuidanceItemController& intro = Listen("Intro");
    intro.ShowGuide();
    Seconds(2.0 + 3.0 + 0.1);  // delay, close-up, the first guide's 3 s
    ASSERT_EQ(queue->guides.size(), 1u);
    const std::string& text = intro.guides[1].Description;
    EXPECT_TRUE(queue->waitTapToScreen);

    GameObject& hint = *Panel().Find("TapHint");
    EXPECT_FALSE(hint.activeSelf()) << "no tap hint while the text is typed";
    Tap();  // typing: the whole text on the next step, nothing dismissed
    EXPECT_TRUE(queue->showAll);
    Run(1);
    EXPECT_EQ(Shown(), text);
    EXPECT_EQ(queue->guides.size(), 1u);
    EXPECT_TRUE(hint.activeSelf()) << "the finished text waits for a tap, and says so";

    Seconds(5);
    EXPECT_EQ(queue->guides.size(), 1u) << "it waits for a tap however long";
    EXPECT_FALSE(level->playing);

    Tap();
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_FALSE(queue->isActive);
    EXPECT_FALSE(hint.activeSelf());
    EXPECT_TRUE(level->playing) << "play resumes when the queue runs dry";
    EXPECT_FALSE(Panel().activeSelf());
    EXPECT_EQ(Camera("Mill").Priority(), 11);
    EXPECT_EQ(Camera("Main").Priority(), 12) << "the main camera wins, one above the close-up";
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"show", "done Intro#0", "done Intro#1", "hide"}));
}

TEST_F(GuidanceQueueTest, TapRulesWhileTyping) {
    // Frames of 0.01 s: a typing step every other frame, so a tap can land between them.
    Item("Tapper").ShowGuide();  // no delay, no camera: the first unit is up at once
    ASSERT_EQ(queue->wordIndex, 1);
    ScriptedPointer(world).Tap(500, 500);
    Frames(1, 0.01f);
    EXPECT_FALSE(queue->showAll) << "one code unit on the panel is too early to complete it";
    EXPECT_EQ(Shown(), "T");
    Frames(1, 0.01f);
    EXPECT_EQ(Shown(), "Ta");
    ScriptedPointer(world).Tap(500, 500);
    Frames(1, 0.01f);
    EXPECT_TRUE(queue->showAll) << "now a tap completes it";
    EXPECT_EQ(queue->guides.size(), 1u) << "and does not dismiss it";
    Frames(1, 0.01f);
    EXPECT_EQ(Shown(), "Tap me.");
    Tap();
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_TRUE(level->playing);
}

TEST_F(GuidanceQueueTest, EmptyTextKeepsThePanelAsItWasAndWaitsForATap) {
    Item("Tapper").ShowGuide();
    Run(10);
    Item("Quiet").ShowGuide();  // queued behind the guide on screen
    EXPECT_EQ(queue->guides.size(), 2u);
    Tap();
    ASSERT_EQ(queue->guides.size(), 1u);
    EXPECT_EQ(Shown(), "Tap me.") << "the previous text and title stay";
    EXPECT_EQ(Title(), "Vizu Ridoz");
    EXPECT_TRUE(Panel().activeSelf());
    Run(20);
    EXPECT_EQ(queue->guides.size(), 1u);
    Tap();
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_TRUE(level->playing);
}

TEST_F(GuidanceQueueTest, RunOnceItemIsRecordedWhenQueuedAndNeverShownAgain) {
    GuidanceItemController& once = Item("Once");
    const std::string id = "guidance-0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    EXPECT_EQ(once.CompletionId(), id);
    const int saves = gdc->saveCount();
    once.ShowGuide();
    EXPECT_EQ(gdc->saveCount(), saves + 1) << "saved at once, before anything shows";
    EXPECT_TRUE(gdc->IsGuidanceCompleted(id));
    ASSERT_TRUE(OnDisk().completedGuidances.has_value());
    EXPECT_TRUE(OnDisk().completedGuidances->Contains(id));
    EXPECT_EQ(queue->guides.size(), 2u) << "both guides of the item, run-once or not";

    once.ShowGuide();
    EXPECT_EQ(queue->guides.size(), 2u) << "a second trigger is ignored";
    Seconds(0.5 + 0.5 + 0.5 + 0.2);
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_TRUE(level->playing);

    // The next start reads the record back from its file.
    gdc->GameData = Models::GameData{};
    gdc->LoadGame();
    once.ShowGuide();
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_FALSE(queue->isActive);
    EXPECT_EQ(gdc->saveCount(), saves + 1);
}

// A run-once item is recorded as done when it is queued; what it blocks must still wait for
// its last guide, also when the item was queued before the blocked object resolved.
TEST_F(GuidanceQueueTest, WhatARunOnceItemBlocksWaitsUntilItsLastGuideIsDismissed) {
    GuidanceItemController& once = Item("Once");
    once.ShowGuide();
    ASSERT_TRUE(gdc->IsGuidanceCompleted(once.CompletionId()));
    GameObject& shop = world.CreateObject("Shop");
    auto& u = shop.AddComponent<UnlockableController>();
    u.unlockType = UnlockableController::UnlockType::Building;
    u.unlockKey = "Building_9";
    u.blockedByGuidance = Ref<GuidanceItemController>(&once);
    u.SetUnlock();
    EXPECT_EQ(u.status, UnlockableController::Status::Disable) << "the guide is still to come";
    Seconds(0.5 + 0.5 + 0.5 + 0.2);
    ASSERT_TRUE(queue->guides.empty());
    EXPECT_EQ(u.status, UnlockableController::Status::Locked);

    // At the next start the item is done and not shown again: the shop locks at once.
    GameObject& later = world.CreateObject("Later");
    auto& v = later.AddComponent<UnlockableController>();
    v.unlockType = UnlockableController::UnlockType::Building;
    v.unlockKey = "Building_10";
    v.blockedByGuidance = Ref<GuidanceItemController>(&once);
    once.ShowGuide();
    v.SetUnlock();
    EXPECT_EQ(v.status, UnlockableController::Status::Locked);
}

TEST_F(GuidanceQueueTest, ItemWithoutIdKeepsOneIdAcrossStarts) {
    GuidanceItemController& unnamed = Item("Unnamed");
    const std::string id = unnamed.CompletionId();
    EXPECT_EQ(id.size(), std::string("guidance-").size() + 36);
    EXPECT_EQ(id, "guidance-" + GuidanceItemController::IdFromPath("/Guides/Unnamed"));
    EXPECT_NE(id, Item("Tapper").CompletionId());
    const std::string& guid = unnamed.objectId;
    ASSERT_EQ(guid.size(), 36u);
    for (size_t i = 0; i < guid.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(guid[i], '-') << guid;
        else
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(guid[i])) &&
                        !std::isupper(guid[i]))
                << guid;
    }
}

TEST_F(GuidanceQueueTest, MaterialConditionWaitsWithPlayRunning) {
    gdc->GameData.SetMaterial(MaterialType::Wood, 4);
    Item("Gated").ShowGuide();
    Run(5);
    EXPECT_EQ(queue->guides.size(), 1u);
    EXPECT_FALSE(queue->isActive);
    EXPECT_TRUE(level->playing);
    EXPECT_FALSE(Panel().activeSelf());

    level->PauseGame();  // something else holds play (a close-up)
    gdc->GameData.SetMaterial(MaterialType::Wood, 5);
    Run(5);
    EXPECT_FALSE(queue->isActive) << "only shown while play runs";
    level->ResumeGame();
    Run(1);
    EXPECT_TRUE(queue->isActive) << "shown from the first frame that has play and 5 wood";
    EXPECT_FALSE(level->playing);
    EXPECT_TRUE(Panel().activeSelf());
}

TEST_F(GuidanceQueueTest, UnmetConditionAfterADismissalResumesPlayInsteadOfFreezing) {
    Listen("Pair").ShowGuide();
    EXPECT_FALSE(level->playing);
    Seconds(1.1);
    ASSERT_EQ(queue->guides.size(), 1u) << "the first guide has gone by itself";
    EXPECT_TRUE(level->playing) << "the gated head waits with play running";
    EXPECT_FALSE(queue->isActive);
    EXPECT_FALSE(Panel().activeSelf()) << "and no stale panel on screen";
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"show", "done Pair#0", "hide"}));

    gdc->GameData.SetMaterial(MaterialType::Wood, 5);
    Run(2);
    EXPECT_TRUE(queue->isActive);
    EXPECT_FALSE(level->playing);
    EXPECT_EQ(Shown().substr(0, 1), "T");
    Seconds(1.1);
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_TRUE(level->playing);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"show", "done Pair#0", "hide", "show",
                                                       "done Pair#1", "hide"}));
}

TEST_F(GuidanceQueueTest, GateClosedAtTheEndOfTheDelayLeavesTheGuideForLater) {
    Item("Intro").ShowGuide();
    Seconds(0.5);
    level->PauseGame();
    Seconds(0.6);
    EXPECT_FALSE(queue->isActive);
    EXPECT_EQ(queue->guides.size(), 2u);
    EXPECT_FALSE(Arrow("Mill")->activeSelf());
    worker->PausePlayer();
    level->ResumeGame();
    Run(3);
    EXPECT_FALSE(queue->isActive) << "the worker's own gate counts too";
    worker->ResumePlayer();
    Run(1);
    EXPECT_TRUE(queue->isActive) << "shown at once, without a second delay";
    EXPECT_FALSE(level->playing);
    EXPECT_TRUE(Arrow("Mill")->activeSelf());
}

TEST_F(GuidanceQueueTest, ItemQueuedDuringAGuideWaitsItsTurnWithoutBreakingTheTap) {
    GuidanceItemController& tapper = Listen("Tapper");
    tapper.ShowGuide();
    Run(5);
    Listen("Once").ShowGuide();  // its own 0.5 s delay would end while Tapper is up
    Seconds(1);
    EXPECT_TRUE(queue->isActive) << "the guide on screen still shows";
    Run(5);
    Tap();
    EXPECT_EQ(queue->guides.size(), 2u) << "the tap dismissed Tapper";
    EXPECT_EQ(Shown().substr(0, 1), "O") << "the queued item follows at once";
    Seconds(1.1);
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"show", "done Tapper#0", "done Once#0",
                                                       "done Once#1", "hide"}));
}

TEST_F(GuidanceQueueTest, ATimerShorterThanTheTypingLeavesTheNextGuideAtOneUnitAStep) {
    Item("Quick").ShowGuide();
    Seconds(0.1);
    ASSERT_EQ(queue->guides.size(), 1u);
    const int32_t start = queue->wordIndex;
    Run(10);
    EXPECT_EQ(queue->wordIndex, start + 10) << "one typing loop, not two";
}

TEST_F(GuidanceQueueTest, GuideWithoutPanelStillPausesAndShowsItsArrow) {
    Item("Hidden").ShowGuide();
    Run(3);
    EXPECT_FALSE(Panel().activeSelf());
    EXPECT_TRUE(journal.lines.empty()) << "no OnShow without the panel";
    EXPECT_FALSE(level->playing);
    EXPECT_TRUE(Arrow("Other")->activeSelf());
    Seconds(1);
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_TRUE(level->playing);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"hide"}));

    // Shown again: the arrow is one goal, so one HideArrow takes the worker off it.
    Item("Hidden").ShowGuide();
    Seconds(1.1);
    EXPECT_EQ(worker->waitingMissions.size(), 1u);
    Arrow("Other")->GetComponent<ArrowController>()->HideArrow();
    EXPECT_TRUE(worker->waitingMissions.empty());
}

TEST_F(GuidanceQueueTest, QueueThatGoesAwayMidGuideGivesPlayBack) {
    Item("Tapper").ShowGuide();
    Run(3);
    ASSERT_FALSE(level->playing);
    queue->gameObject().SetActive(false);
    EXPECT_TRUE(level->playing) << "no guide left on screen to tap away";
    Run(3);
    queue->gameObject().SetActive(true);
    Run(1);
    EXPECT_TRUE(queue->isActive) << "the guide shows again from its start";
    EXPECT_FALSE(level->playing);
    Run(10);
    Tap();
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_TRUE(level->playing);
}

TEST_F(GuidanceQueueTest, EmptyItemQueuesNothingAndStartsNothing) {
    Item("Empty").ShowGuide();
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_FALSE(queue->isActive);
    Run(3);
    EXPECT_TRUE(level->playing);
    EXPECT_TRUE(journal.lines.empty()) << "no OnHide either: nothing ran";
}

TEST_F(GuidanceQueueTest, RemovedItemDropsItsQueuedGuides) {
    Item("Tapper").ShowGuide();
    GuidanceItemController& intro = Item("Intro");
    intro.ShowGuide();
    world.Destroy(&intro.gameObject());
    Run(10);
    Tap();
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_TRUE(level->playing);
}

}  // namespace
}  // namespace tw::test
