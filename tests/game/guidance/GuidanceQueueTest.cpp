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
#include "game/guidance/Utf16.h"
#include "game/player/PlayerController.h"
#include "game/state/SaveFormat.h"
#include "game/world/UnlockableController.h"
#include "platform/storage/Storage.h"
#include "platform/ui/RectTransform.h"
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

    // Dismissed 3 s after its text was complete, never while it was being typed.
    Run(150 - 2);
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
    Seconds(1.0 + 1.0 + 1.2 + 3.0 + 0.1);  // delay, close-up, typing, the first guide's 3 s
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

TEST_F(GuidanceQueueTest, RunOnceItemIsRecordedWhenItsLastGuideGoesAndNeverShownAgain) {
    GuidanceItemController& once = Item("Once");
    const std::string id = "guidance-0a1b2c3d-4e5f-4a6b-8c7d-9e0f1a2b3c4d";
    EXPECT_EQ(once.CompletionId(), id);
    const int saves = gdc->saveCount();
    once.ShowGuide();
    EXPECT_EQ(queue->guides.size(), 2u) << "both guides of the item, run-once or not";
    once.ShowGuide();
    EXPECT_EQ(queue->guides.size(), 2u) << "queued once per run";
    EXPECT_EQ(gdc->saveCount(), saves) << "nothing is recorded before it has been read";
    EXPECT_FALSE(gdc->IsGuidanceCompleted(id));

    // Delay, the first text and its 0.5 s: a game closed now shows the item again.
    Seconds(0.5 + 0.2 + 0.5 + 0.06);
    ASSERT_EQ(queue->guides.size(), 1u);
    EXPECT_FALSE(gdc->IsGuidanceCompleted(id));
    EXPECT_EQ(gdc->saveCount(), saves);

    Seconds(0.14 + 0.5);  // the last guide goes: recorded and saved in that frame
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_TRUE(level->playing);
    EXPECT_TRUE(gdc->IsGuidanceCompleted(id));
    EXPECT_EQ(gdc->saveCount(), saves + 1);
    ASSERT_TRUE(OnDisk().completedGuidances.has_value());
    EXPECT_TRUE(OnDisk().completedGuidances->Contains(id));

    once.ShowGuide();
    EXPECT_TRUE(queue->guides.empty()) << "a second trigger is ignored";
    // The next start reads the record back from its file.
    gdc->GameData = Models::GameData{};
    gdc->LoadGame();
    once.ShowGuide();
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_FALSE(queue->isActive);
    EXPECT_EQ(gdc->saveCount(), saves + 1);
}

// What a run-once item blocks waits for its last guide, also when the item was queued
// before the blocked object resolved.
TEST_F(GuidanceQueueTest, WhatARunOnceItemBlocksWaitsUntilItsLastGuideIsDismissed) {
    GuidanceItemController& once = Item("Once");
    once.ShowGuide();
    GameObject& shop = world.CreateObject("Shop");
    auto& u = shop.AddComponent<UnlockableController>();
    u.unlockType = UnlockableController::UnlockType::Building;
    u.unlockKey = "Building_9";
    u.blockedByGuidance = Ref<GuidanceItemController>(&once);
    u.SetUnlock();
    EXPECT_EQ(u.status, UnlockableController::Status::Disable) << "the guide is still to come";
    Seconds(0.5 + 0.2 + 0.5 + 0.14 + 0.5 + 0.1);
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
    Seconds(0.22 + 1.0 + 0.1);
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
    Seconds(0.2 + 1.0 + 0.1);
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
    Seconds(0.2 + 0.5 + 0.14 + 0.5 + 0.1);
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"show", "done Tapper#0", "done Once#0",
                                                       "done Once#1", "hide"}));
}

// A timer shorter than the typing counts from the complete text: the guide is never taken
// away half-typed, and the next one types at one unit a step from its start.
TEST_F(GuidanceQueueTest, ATimedGuideIsNeverTakenAwayHalfTyped) {
    Item("Quick").ShowGuide();  // 60 units, 0.1 s
    Run(59);
    ASSERT_EQ(queue->guides.size(), 2u);
    EXPECT_EQ(queue->wordIndex, 60) << "typed in full";
    Run(4);
    EXPECT_EQ(queue->guides.size(), 2u) << "and shown whole for its 0.1 s";
    Run(2);
    ASSERT_EQ(queue->guides.size(), 1u);
    const int32_t start = queue->wordIndex;
    Run(10);
    EXPECT_EQ(queue->wordIndex, start + 10) << "one typing loop, not two";
}

// 50 code units a second whatever the frame rate: at 60 frames a second a 0.02 s wait lasts
// two frames, and the typing catches up instead of slowing to 30 a second.
TEST_F(GuidanceQueueTest, TextTypesAtFiftyUnitsASecondAtSixtyFramesASecond) {
    Item("Quick").ShowGuide();  // 60 units, no delay, no close-up
    Frames(60, 1.0f / 60);
    EXPECT_NEAR(queue->wordIndex, 51, 1) << "one second in";
    Frames(10, 1.0f / 60);
    EXPECT_LT(queue->wordIndex, 60);
    Frames(3, 1.0f / 60);
    EXPECT_EQ(queue->wordIndex, 60) << "complete at 1.2 s";
}

TEST_F(GuidanceQueueTest, GuideWithoutPanelStillPausesAndShowsItsArrow) {
    Item("Hidden").ShowGuide();
    Run(3);
    EXPECT_FALSE(Panel().activeSelf());
    EXPECT_TRUE(journal.lines.empty()) << "no OnShow without the panel";
    EXPECT_FALSE(level->playing);
    EXPECT_TRUE(Arrow("Other")->activeSelf());
    Seconds(0.44 + 1.0);
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_TRUE(level->playing);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"hide"}));

    // Shown again: the arrow is one goal, so one HideArrow takes the worker off it.
    Item("Hidden").ShowGuide();
    Seconds(0.44 + 1.0 + 0.1);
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

// A guide that asks for a step gives play back once its text is typed (and the view is back
// from its close-up) and stays until the step is done or its panel is tapped; presses elsewhere,
// and drags that start on the panel, are the player walking.
TEST_F(GuidanceQueueTest, StepGuideStaysWithPlayRunningUntilItsStepOrATapOnItsPanel) {
    enum class Finish { ArrowHidden, LedgerReached, PanelTapped };
    for (Finish finish : {Finish::ArrowHidden, Finish::LedgerReached, Finish::PanelTapped}) {
        SCOPED_TRACE(static_cast<int>(finish));
        const char* name = finish == Finish::ArrowHidden ? "Walk" : "Gather";
        GuidanceItemController& item = Listen(name);
        journal.lines.clear();
        item.ShowGuide();
        if (finish == Finish::ArrowHidden)
            Seconds(1);  // the close-up's wait
        EXPECT_FALSE(level->playing) << "read with play paused";
        Run(Utf16Length(item.guides[0].Description));
        ASSERT_EQ(Shown(), item.guides[0].Description);
        EXPECT_TRUE(queue->WaitingForStep());
        if (finish == Finish::ArrowHidden) {
            // He would walk out of a view still gliding back from the close-up.
            EXPECT_FALSE(level->playing) << "until the view is back on the worker";
            Seconds(2);
        }
        EXPECT_TRUE(level->playing) << "then the player does what it says";
        EXPECT_TRUE(Panel().activeSelf());
        if (finish == Finish::ArrowHidden) {
            EXPECT_EQ(Camera("Main").Priority(), Camera("Mill").Priority() + 1)
                << "the camera goes back to the worker";
        }

        ScriptedPointer finger(world);
        finger.Tap(100, 1500);  // outside the panel
        Run(1);
        finger.Down(540, 350);  // a drag from the panel out into the world
        Run(1);
        finger.Move(540, 1200);
        Run(1);
        finger.Up();
        Seconds(3);
        EXPECT_TRUE(queue->WaitingForStep()) << "still up";
        EXPECT_TRUE(journal.lines.empty() || journal.lines == std::vector<std::string>{"show"});

        switch (finish) {
            case Finish::ArrowHidden:
                Arrow("Other")->GetComponent<ArrowController>()->HideArrow();
                break;
            case Finish::LedgerReached:
                gdc->GameData.SetMaterial(MaterialType::Stone, 3);
                break;
            case Finish::PanelTapped:
                finger.Tap(540, 350);
                break;
        }
        Run(1);
        EXPECT_FALSE(queue->WaitingForStep());
        EXPECT_NE(std::find(journal.lines.begin(), journal.lines.end(),
                            std::string("done ") + name + "#0"),
                  journal.lines.end())
            << "its OnCompleted was raised";
        if (finish != Finish::ArrowHidden) {
            EXPECT_EQ(queue->guides.size(), 1u) << "the item's next guide follows";
            Run(20);
            Tap();
            Tap();
        }
        EXPECT_TRUE(queue->guides.empty());
        EXPECT_TRUE(level->playing);
        gdc->GameData.SetMaterial(MaterialType::Stone, 0);
    }
}

TEST_F(GuidanceQueueTest, StepDoneWhileTheTextIsTypedStillLeavesTheWholeTextToRead) {
    Item("Gather").ShowGuide();
    Run(5);
    gdc->GameData.SetMaterial(MaterialType::Stone, 3);  // a machine kept working
    Run(14);
    ASSERT_EQ(Shown(), "Gather three stone.");
    Seconds(1.4);
    EXPECT_EQ(queue->guides.size(), 2u) << "the whole text stays up to be read";
    Seconds(0.2);
    EXPECT_EQ(queue->guides.size(), 1u);

    // A step already done when its guide's turn comes needs no guide at all.
    Tap();
    Tap();
    ASSERT_TRUE(queue->guides.empty());
    journal.lines.clear();
    Listen("Gather").ShowGuide();
    EXPECT_EQ(journal.lines.front(), "done Gather#0") << "passed over, its OnCompleted raised";
    EXPECT_EQ(queue->guides.size(), 1u);
}

TEST_F(GuidanceQueueTest, TheLastGuideCanBeReadAgainFromTheHudButton) {
    GameObject& again = *world.Find("/Hud")->Find("Again");
    GuidanceItemController& tapper = Listen("Tapper");
    EXPECT_FALSE(again.activeSelf()) << "nothing to read again yet";
    tapper.ShowGuide();
    Run(10);
    EXPECT_FALSE(again.activeSelf()) << "not while a guide is on screen";
    Tap();
    ASSERT_TRUE(queue->guides.empty());
    Run(1);
    EXPECT_TRUE(again.activeSelf());

    const Vec2 button = again.GetComponent<RectTransform>()->ScreenRect().center();
    ScriptedPointer finger(world);
    finger.Down(button.x, button.y);  // a press that drags away is no tap
    Run(1);
    finger.Move(100, 1500);
    Run(1);
    finger.Up();
    Run(1);
    EXPECT_FALSE(queue->isActive);

    finger.Tap(button.x, button.y);
    Run(1);
    EXPECT_TRUE(queue->isActive);
    EXPECT_FALSE(level->playing);
    EXPECT_FALSE(again.activeSelf());
    Run(10);
    EXPECT_EQ(Shown(), "Tap me.") << "typed again in full";
    Seconds(3);
    EXPECT_TRUE(queue->isActive) << "it waits for a tap";
    Tap();
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_TRUE(level->playing);
    EXPECT_EQ(journal.lines,
              (std::vector<std::string>{"show", "done Tapper#0", "hide", "show", "hide"}))
        << "read again, not done again";
    Run(1);
    EXPECT_TRUE(again.activeSelf()) << "and again, as often as the player likes";

    // Asked for twice while something else holds play: it shows once play runs, once.
    level->PauseGame();
    finger.Tap(button.x, button.y);
    Run(1);
    finger.Tap(button.x, button.y);
    Run(1);
    EXPECT_EQ(queue->guides.size(), 1u);
    level->ResumeGame();
    Run(10);
    ASSERT_TRUE(queue->isActive);
    Tap();
    EXPECT_TRUE(queue->guides.empty());
    EXPECT_TRUE(level->playing);
}

}  // namespace
}  // namespace tw::test
