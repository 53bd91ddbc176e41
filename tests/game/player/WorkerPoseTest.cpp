// The worker's pose follows its animator: a swing raises the tool and brings it back to its
// authored pose at the hit, a dig lifts the spade and drives it home at its bite and bends the
// body, running bobs the body, and standing still returns everything to rest.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/player/WorkerPose.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

class WorkerPoseTest : public SceneFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(world.LoadSceneNow("player/Pose").ok());
        worker = world.Find("/Worker");
        ASSERT_NE(worker, nullptr);
        animator = worker->GetComponent<Animator>();
        body = world.Find("/Worker/Body");
        hand = world.Find("/Worker/Hand");
        Frames(1);
    }
    float HandPitch() const {
        const float x = EulerAngles(hand->localRotation).x;
        return x > 180 ? x - 360 : x;
    }
    // Lowest and highest of `read` over `frames` frames.
    template <typename F>
    std::pair<float, float> Range(int frames, F read) {
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            lo = std::min(lo, read());
            hi = std::max(hi, read());
        }
        return {lo, hi};
    }

    GameObject* worker = nullptr;
    GameObject* body = nullptr;
    GameObject* hand = nullptr;
    Animator* animator = nullptr;
};

TEST_F(WorkerPoseTest, ASwingRaisesTheToolAndBringsItDownAtTheHit) {
    const WorkerPose& pose = *worker->GetComponent<WorkerPose>();
    EXPECT_NEAR(pose.HandPitch("axe_swing", pose.hitPhase), 0.0f, 1e-3f);
    EXPECT_LT(pose.HandPitch("axe_swing", pose.hitPhase + 0.5f), -80.0f);
    EXPECT_FLOAT_EQ(pose.HandPitch("none", pose.hitPhase), 0.0f);

    animator->SetBool("axe_mine", true);
    auto [lo, hi] = Range(60, [&] { return HandPitch(); });
    EXPECT_LT(lo, -80.0f);
    EXPECT_GT(hi, -2.0f);
    EXPECT_NEAR(body->localPosition.y, 0.0f, 1e-4f) << "swinging in place does not bob";

    animator->SetBool("axe_mine", false);
    Frames(2);
    EXPECT_NEAR(HandPitch(), 0.0f, 1e-3f);
}

TEST_F(WorkerPoseTest, DiggingDrivesTheSpadeInAndBendsTheBody) {
    animator->SetBool("digging", true);
    auto [lo, hi] = Range(240, [&] { return HandPitch(); });
    EXPECT_LT(lo, -50.0f);
    EXPECT_GT(hi, -2.0f);
    auto [low, high] = Range(240, [&] { return body->localPosition.y; });
    EXPECT_LT(low, -0.1f);
    EXPECT_LE(high, 1e-4f);
}

TEST_F(WorkerPoseTest, RunningBobsTheBodyAndStoppingSettlesIt) {
    animator->SetFloat("speed", 0.6f);
    auto [lo, hi] = Range(60, [&] { return body->localPosition.y; });
    EXPECT_GE(lo, -1e-4f);
    EXPECT_GT(hi, 0.08f);
    EXPECT_NEAR(HandPitch(), 0.0f, 1e-3f) << "a run does not swing the tool";

    animator->SetFloat("speed", 0);
    Frames(1);
    EXPECT_NEAR(body->localPosition.y, 0.0f, 1e-4f);
}

}  // namespace
}  // namespace tw::test
