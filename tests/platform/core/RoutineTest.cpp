// Timed sequences: when each wait resumes, and when a routine stops.
#include <gtest/gtest.h>

#include "platform/core/World.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Checks when each kind of wait resumes and what ends a routine, by letting scripted routines
// write to a shared journal. Many of the lines carry the world's frame or step count, so a test
// starts a routine, advances the world with Frames and compares the lines in order. Counter writes
// nothing and is watched through its step field instead. StartCoroutine runs a body up to its
// first wait, so that part shows before any frame has passed.
class Runner : public Component {
public:
    Journal* journal = nullptr;
    int step = 0;

    Routine Seconds(float s) {
        journal->Add("before");
        co_await WaitForSeconds{s};
        journal->Add("after@" + std::to_string(world().frameCount()));
    }
    Routine Frames() {
        for (int i = 0; i < 3; ++i) {
            co_await NextFrame{};
            journal->Add("frame@" + std::to_string(world().frameCount()));
        }
    }
    Routine Physics() {
        co_await NextPhysicsStep{};
        journal->Add("step@" + std::to_string(world().fixedStepCount()) + "/frame@" +
                     std::to_string(world().frameCount()));
    }
    Routine EndOfFrameWait() {
        co_await EndOfFrame{};
        journal->Add("eof@" + std::to_string(world().frameCount()));
        co_await EndOfFrame{};
        journal->Add("eof@" + std::to_string(world().frameCount()));
    }
    Routine Inner() {
        journal->Add("inner-start");
        // Even a zero wait suspends until the next frame; the caller then goes on in that same
        // frame.
        co_await WaitForSeconds{0};
        journal->Add("inner-end@" + std::to_string(world().frameCount()));
    }
    Routine Outer() {
        co_await Inner();
        journal->Add("outer@" + std::to_string(world().frameCount()));
    }
    Routine Counter() {
        for (;;) {
            // Counted before the wait, so the start call already makes it 1 and each resumed frame
            // adds one.
            ++step;
            co_await NextFrame{};
        }
    }
    Routine StopsOwnObject() {
        // Deactivating the owner from inside the body does not cut it off here; the routine ends
        // at the co_await below.
        gameObject().SetActive(false);
        journal->Add("still running until the wait");
        co_await NextFrame{};
        journal->Add("never");
    }
};

class RoutineTest : public SceneFixture {
protected:
    Runner& runner() {
        if (!runner_) {
            runner_ = &world.CreateObject("R").AddComponent<Runner>();
            runner_->journal = &journal;
        }
        return *runner_;
    }
    Journal journal;
    Runner* runner_ = nullptr;
};

TEST_F(RoutineTest, FirstWaitIsReachedInsideTheStartCall) {
    runner().StartCoroutine(runner().Seconds(1));
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"before"}));
}

TEST_F(RoutineTest, ZeroSecondsResumesNextFrame) {
    Frames(1);
    runner().StartCoroutine(runner().Seconds(0));
    Frames(1);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"before", "after@2"}));
}

TEST_F(RoutineTest, SecondsWaitResumesOnFirstFrameAfterItPassed) {
    // Started before the first frame (as in Awake at load): 2 s at 60 fps ends on frame 120.
    runner().StartCoroutine(runner().Seconds(2));
    // 119 frames are about 1.983 s, just short of two seconds, so only the line from the start
    // call is there.
    Frames(119);
    EXPECT_EQ(journal.lines.size(), 1u);
    Frames(1);
    EXPECT_EQ(journal.lines.back(), "after@120");
}

TEST_F(RoutineTest, NextFrameResumesOncePerFrame) {
    runner().StartCoroutine(runner().Frames());
    Frames(4);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"frame@1", "frame@2", "frame@3"}));
}

TEST_F(RoutineTest, PhysicsWaitNeedsAFrameWithAStep) {
    runner().StartCoroutine(runner().Physics());
    // Frame 1 covers 0.0167 s: no step, so nothing resumes.
    Frames(1);
    EXPECT_TRUE(journal.lines.empty());
    // Two frames cover about 0.033 s, enough for the first physics step.
    Frames(1);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"step@1/frame@2"}));
}

// The second wait begins at the end of frame 1 and must not be served in that same pass, or both
// lines would read eof@1.
TEST_F(RoutineTest, EndOfFrameResumesThisFrameThenTheNext) {
    runner().StartCoroutine(runner().EndOfFrameWait());
    Frames(2);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"eof@1", "eof@2"}));
}

TEST_F(RoutineTest, NestedRoutineSharesWaitsAndCallerContinuesAfterIt) {
    Frames(1);
    runner().StartCoroutine(runner().Outer());
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"inner-start"}));
    Frames(1);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"inner-start", "inner-end@2", "outer@2"}));
}

TEST_F(RoutineTest, DeactivationStopsButDisablingTheComponentDoesNot) {
    Runner& r = runner();
    r.StartCoroutine(r.Counter());
    Frames(2);
    // One from the start call plus one for each of the two frames.
    EXPECT_EQ(r.step, 3);
    r.SetEnabled(false);
    Frames(2);
    EXPECT_EQ(r.step, 5) << "a disabled component's routines keep running";
    r.gameObject().SetActive(false);
    Frames(2);
    EXPECT_EQ(r.step, 5);
    // The routine is dropped on deactivation, not paused, so activating the object again has
    // nothing to resume.
    EXPECT_EQ(world.liveRoutineCount(), 0u);
    r.gameObject().SetActive(true);
    Frames(2);
    EXPECT_EQ(r.step, 5) << "reactivation does not bring a stopped routine back";
}

TEST_F(RoutineTest, RoutineThatDeactivatesItsObjectEndsAtItsNextWait) {
    runner().StartCoroutine(runner().StopsOwnObject());
    Frames(2);
    EXPECT_EQ(journal.lines, (std::vector<std::string>{"still running until the wait"}));
    EXPECT_EQ(world.liveRoutineCount(), 0u);
}

TEST_F(RoutineTest, StopCoroutineAndRefusalOnInactiveObject) {
    Runner& r = runner();
    Coroutine h = r.StartCoroutine(r.Counter());
    ASSERT_TRUE(h);
    r.StopCoroutine(h);
    Frames(2);
    EXPECT_EQ(r.step, 1);
    r.gameObject().SetActive(false);
    Coroutine refused = r.StartCoroutine(r.Counter());
    // A refused start gives an empty handle and runs none of the body, otherwise step would now be
    // 2.
    EXPECT_FALSE(refused);
    EXPECT_EQ(r.step, 1);
}

TEST_F(RoutineTest, DestroyedOwnerStopsItsRoutines) {
    Runner& r = runner();
    r.StartCoroutine(r.Counter());
    world.Destroy(&r.gameObject());
    Frames(3);
    EXPECT_EQ(world.liveRoutineCount(), 0u);
}

}  // namespace
}  // namespace tw::test
