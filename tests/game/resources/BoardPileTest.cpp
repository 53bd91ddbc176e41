// Board piles: boards handed out one at a time, the refill behind its slider, and the
// pile's collider blinking off for a physics step after a refill.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/resources/PickableController.h"
#include "platform/physics/Collider.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Watches two things that can drift apart: the pile's own count of ready boards and the boards
// that are really visible among its children.
class BoardPileTest : public SceneFixture {
protected:
    void SetUp() override {
        Status s = world.LoadSceneNow("OreFixture");
        ASSERT_TRUE(s.ok()) << s.error();
        Frames(1);
        pile = world.Find("/Pile")->GetComponent<PickableController>();
        slider = world.Find("/Hud")->Find("RefillSlider");
        ASSERT_NE(pile, nullptr);
    }
    // The index is the child index. Child 0 is not a board, so boards run from 1 to 5.
    GameObject& Board(int i) { return pile->gameObject().GetChild(static_cast<size_t>(i)); }
    /// What a taker does: the next board out of view, then Pick.
    GameObject* Take() {
        // GetNextBoard only looks. Hiding the board makes the next call move on, and Pick lowers
        // the count, so both are needed to keep count and view in step. With no board left neither
        // happens and null is returned.
        GameObject* board = pile->GetNextBoard();
        if (board) {
            board->SetActive(false);
            pile->Pick();
        }
        return board;
    }
    // Counts what is visible without asking the pile, so that it can be compared with
    // _readyBoardCount.
    int Shown() {
        int n = 0;
        for (int i = 1; i <= 5; ++i)
            n += Board(i).activeSelf();
        return n;
    }

    PickableController* pile = nullptr;
    GameObject* slider = nullptr;
};

TEST_F(BoardPileTest, HandsOutTheLowestShownBoardUntilNoneIsLeft) {
    EXPECT_EQ(pile->boardCount, 6) << "five boards and child 0";
    EXPECT_EQ(pile->_readyBoardCount(), 5);
    GameObject& arrow = *world.Find("/PileArrow");
    EXPECT_TRUE(arrow.activeSelf());

    EXPECT_EQ(Take(), &Board(1)) << "child 0 is never a board";
    EXPECT_FALSE(arrow.activeSelf()) << "hidden at the first pick";
    EXPECT_EQ(pile->GetNextBoard(), &Board(2));
    // Showing board 1 again proves that the search starts from the lowest child each time. It is
    // hidden again so that the loop below meets boards 2 to 5.
    Board(1).SetActive(true);
    EXPECT_EQ(pile->GetNextBoard(), &Board(1)) << "the lowest shown, not the last";
    Board(1).SetActive(false);

    for (int i = 2; i <= 5; ++i) {
        EXPECT_TRUE(pile->CanPick());
        EXPECT_EQ(Take(), &Board(i));
    }
    EXPECT_EQ(pile->_readyBoardCount(), 0);
    EXPECT_FALSE(pile->CanPick());
    EXPECT_EQ(pile->GetNextBoard(), nullptr);
    pile->Pick();  // a stray call from a scene event
    EXPECT_EQ(pile->_readyBoardCount(), 0) << "never below zero";
}

TEST_F(BoardPileTest, RefillShowsTheTakenBoardsAllAtOnceAfterItsSliderRuns) {
    for (int i = 0; i < 3; ++i)
        Take();
    ASSERT_EQ(pile->_readyBoardCount(), 2);
    ASSERT_FALSE(slider->activeSelf());
    auto& bar = *slider->GetComponent<Slider>();
    // Any value other than 0 will do: it makes the reset at the start of the refill visible.
    bar.SetValue(0.6f);

    pile->ReGenerateObjects();
    EXPECT_TRUE(pile->generating);
    EXPECT_TRUE(slider->activeSelf());
    EXPECT_FLOAT_EQ(bar.value(), 0) << "starts from empty";
    // 5 s a board times (6 - 2): one duration longer than the three missing boards.
    Step(10.0);
    // The refill takes 5 * (6 - 2) = 20 s, so 10 s is progress 0.5, and out-quad gives 1 - (1 -
    // 0.5)^2 = 0.75.
    EXPECT_NEAR(bar.value(), 0.75f, 0.01f) << "half way on the default out-quad ease";
    pile->ReGenerateObjects();  // refused while refilling: the end does not move
    // Now 19.9 s of the 20 have passed. Still two boards are shown, so they do not come back one
    // by one.
    Step(9.9);
    EXPECT_EQ(Shown(), 2);
    EXPECT_EQ(pile->_readyBoardCount(), 2);

    // The log line is written in the frame that ends the refill, so capturing has to begin before
    // that frame.
    testing::internal::CaptureStderr();
    Collider& collider = *pile->GetComponent<Collider>();
    // The limit makes a refill that does not end fail the test instead of hanging it.
    const double end = world.time() + 0.5;
    while (pile->generating && world.time() < end)
        Frames(1);
    // Fetched before the assertion, so that stderr is restored even if the test stops there.
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(pile->generating);
    EXPECT_EQ(log, "readyBoardCount : 2, boardCount : 6\n") << "the values before the refill";
    EXPECT_EQ(Shown(), 5);
    EXPECT_EQ(pile->_readyBoardCount(), 5);
    EXPECT_FALSE(slider->activeSelf());
    EXPECT_FLOAT_EQ(bar.value(), 1);
    EXPECT_FALSE(collider.enabled()) << "off until the next physics step";
    // Frames and physics steps need not coincide, so the blink is measured in fixed steps, counted
    // from the frame in which the refill ended.
    const uint64_t steps = world.fixedStepCount();
    while (!collider.enabled() && world.fixedStepCount() < steps + 3)
        Frames(1);
    EXPECT_TRUE(collider.enabled());
    EXPECT_EQ(world.fixedStepCount(), steps + 1) << "back on after exactly one step";

    EXPECT_EQ(Take(), &Board(1));
    pile->ReGenerateObjects();
    EXPECT_TRUE(pile->generating) << "ready for the next refill";
}

// With one board taken the refill would last 5 * (6 - 4) = 10 s. Deactivation at 3 s ends it for
// good: 20 s inactive and 20 s active again bring nothing back. Since generating stays true, the
// second request is refused.
TEST_F(BoardPileTest, RefillStoppedByDeactivationLeavesThePileRefusingRefills) {
    Take();
    pile->ReGenerateObjects();
    Step(3.0);
    pile->gameObject().SetActive(false);
    Step(20.0);
    pile->gameObject().SetActive(true);
    EXPECT_TRUE(pile->generating);
    EXPECT_EQ(pile->_readyBoardCount(), 4);
    pile->ReGenerateObjects();
    Step(20.0);
    EXPECT_EQ(pile->_readyBoardCount(), 4);
    EXPECT_FALSE(Board(1).activeSelf());
}

TEST_F(BoardPileTest, RefillAfterPicksWithoutBoardsTakenStopsAtTheLastChild) {
    // Two Pick calls with no board taken out of view: the count says two are missing,
    // but nothing is hidden.
    pile->Pick();
    pile->Pick();
    // From a count of 3 the refill lasts 5 * (6 - 3) = 15 s, which the 15.2 s step below just
    // covers.
    ASSERT_EQ(pile->_readyBoardCount(), 3);
    testing::internal::CaptureStderr();
    pile->ReGenerateObjects();
    Step(15.2);
    // Takes the refill's log line out of the test output; its text is not checked here.
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(pile->generating);
    EXPECT_EQ(pile->_readyBoardCount(), 5) << "what the pile shows is what it has";
    EXPECT_EQ(Shown(), 5);
    // The refill only shows existing children and creates none, even when the count claims that
    // boards are gone.
    EXPECT_EQ(pile->gameObject().childCount(), 6u);
}

}  // namespace
}  // namespace tw::test
