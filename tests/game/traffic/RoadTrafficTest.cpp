// Road traffic on a fixture road (tests/data/assets/scenes/traffic/Road.json): cars come in
// pairs, one from each end, a whole number of seconds apart; each drives and rolls its tyres
// per frame and removes itself in the first frame its age exceeds its lifetime.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "game/player/PlayerController.h"
#include "game/traffic/CarController.h"
#include "game/traffic/GameBrain.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

class RoadTrafficTest : public SceneFixture {
protected:
    void SetUp() override {
        Status s = world.LoadSceneNow("traffic/Road");
        ASSERT_TRUE(s.ok()) << s.error();
        cars = world.Find("/Road/Cars");
    }

    struct Spawned {
        double at;
        Vec3 position;
        float yaw;
    };

    GameObject* cars = nullptr;
};

TEST_F(RoadTrafficTest, CarsComeInPairsFromBothEndsAndTheNextPairWaitsForTheFirstToGo) {
    // Watch the cars' parent for 120 s and note each car as it appears.
    // A counted car is renamed: a new car may take the memory of one removed before.
    std::vector<Spawned> spawned;
    int mostAlive = 0;
    for (int frame = 0; frame < 120 * 60; ++frame) {
        Frames(1);
        for (auto& child : cars->children())
            if (child->name != "counted") {
                child->name = "counted";
                spawned.push_back({world.time(), child->position(), child->eulerAngles().y});
            }
        mostAlive = std::max(mostAlive, static_cast<int>(cars->childCount()));
        ASSERT_EQ(GameBrain::carCount, static_cast<int32_t>(cars->childCount())) << world.time();
    }
    ASSERT_GE(spawned.size(), 16u);
    EXPECT_LE(mostAlive, 2);
    EXPECT_EQ(GameBrain::Instance.get(), world.Find("/Traffic")->GetComponent<GameBrain>());

    const double frame = 1.0 / 60;
    std::set<int> gaps;
    for (size_t i = 0; i + 1 < spawned.size(); i += 2) {
        SCOPED_TRACE("pair " + std::to_string(i / 2));
        const Spawned& a = spawned[i];
        const Spawned& b = spawned[i + 1];
        // The first car leaves lane 1 facing +z, the second lane 2 turned by -180.
        // (Seen at the end of the frame: driven at most one step from the start.)
        EXPECT_NEAR(a.position.x, -2, 1e-3);
        EXPECT_NEAR(a.position.z, -50 + 0.125f, 0.126f);
        EXPECT_NEAR(a.yaw, 0, 1e-3);
        EXPECT_NEAR(b.position.x, 2, 1e-3);
        EXPECT_NEAR(b.position.z, 50 - 0.125f, 0.126f);
        EXPECT_NEAR(b.yaw, 180, 1e-3);
        // A whole number of seconds apart; a gap of 0 s is the next frame.
        const double gap = b.at - a.at;
        const int whole = static_cast<int>(gap + 0.5);
        gaps.insert(whole);
        EXPECT_GE(whole, 0);
        EXPECT_LE(whole, 5);
        if (whole == 0)
            EXPECT_NEAR(gap, frame, 1e-6);
        else
            EXPECT_NEAR(gap, whole, 2 * frame);
        if (i + 2 < spawned.size()) {
            // The next pair starts one lifetime (10 s) after the second car.
            const double next = spawned[i + 2].at - b.at;
            EXPECT_NEAR(next, 10, 2 * frame);
            const double sinceFirst = spawned[i + 2].at - a.at;
            EXPECT_GE(sinceFirst, 10 - frame);
            EXPECT_LE(sinceFirst, 15 + 2 * frame);
        }
    }
    EXPECT_GE(gaps.size(), 3u) << "the gap is random";
}

TEST_F(RoadTrafficTest, ACarDrivesAndRollsPerFrameAndGoesOnceItsAgeExceedsItsLifetime) {
    world.Find("/Traffic")->SetActive(false);  // no spawner: one car driven by hand
    auto t = world.assets().LoadTemplate("templates/traffic/Car");
    ASSERT_TRUE(t.ok()) << t.error();
    for (float dt : {0.25f, 0.125f}) {
        SCOPED_TRACE("frame time " + std::to_string(dt));
        GameBrain::carCount = 1;
        GameObject& obj = world.Instantiate(*t.value(), Vec3(0), Euler(Vec3(0, 90, 0)), cars);
        Ref<GameObject> car(&obj);
        auto* c = obj.GetComponent<CarController>();
        c->destroyTime = 1;
        const Quat spare = obj.Find("Spare")->localRotation;
        Frames(3, dt);
        // Per frame, whatever the frame time: 3 x 0.25 along +x, tyres 3 x 12 degrees.
        EXPECT_NEAR(obj.position().x, 0.75f, 1e-4);
        for (const char* tyre : {"T0", "T1", "T2", "T3"})
            EXPECT_NEAR(obj.Find(tyre)->localEulerAngles().x, 36, 1e-3) << tyre;
        EXPECT_EQ(obj.Find("Spare")->localRotation, spare) << "only the first four roll";
        const int framesToLifetime = static_cast<int>(1 / dt);
        Frames(framesToLifetime - 3, dt);
        EXPECT_FLOAT_EQ(c->timer, 1.0f);
        ASSERT_TRUE(car) << "an age equal to the lifetime keeps the car";
        EXPECT_EQ(GameBrain::carCount, 1);
        Frames(1, dt);
        EXPECT_FALSE(car);
        EXPECT_EQ(GameBrain::carCount, 0);
    }
}

// The worker, or a car going the same way, standing in the lane just ahead holds a car up;
// one beside the lane or behind it does not, and the wait does not count toward its
// lifetime, so it still leaves where the road ends.
TEST_F(RoadTrafficTest, ACarWaitsForTheWorkerOrACarAheadInItsLane) {
    world.Find("/Traffic")->SetActive(false);
    auto t = world.assets().LoadTemplate("templates/traffic/Car");
    ASSERT_TRUE(t.ok()) << t.error();
    GameObject& worker = world.CreateObject("Worker");
    worker.AddComponent<PlayerController>();
    ASSERT_EQ(PlayerController::instance.get(), worker.GetComponent<PlayerController>());
    struct Case {
        const char* what;
        Vec3 worker;  // the car starts at the origin heading +z, 0.25 a frame
        bool carAhead;
        bool waits;
    };
    const Case cases[] = {
        {"the worker 3 ahead", {0, 0, 3}, false, true},
        {"the worker 3 ahead, 1 aside", {1, 0, 3}, false, true},
        {"the worker beside the lane", {2, 0, 3}, false, false},
        {"the worker behind the car", {0, 0, -2}, false, false},
        {"the worker far ahead", {0, 0, 20}, false, false},
        {"a car 3 ahead", {30, 0, 0}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        worker.SetPosition(c.worker);
        GameObject& obj = world.Instantiate(*t.value(), Vec3(0), Identity(), cars);
        Ref<GameObject> car(&obj);
        auto* driver = obj.GetComponent<CarController>();
        driver->destroyTime = 1;
        Ref<GameObject> ahead;
        if (c.carAhead) {
            GameObject& other = world.Instantiate(*t.value(), Vec3(0, 0, 3), Identity(), cars);
            other.GetComponent<CarController>()->moveSpeed = 0;  // broken down
            ahead = Ref<GameObject>(&other);
        }
        Frames(30);
        EXPECT_EQ(driver->waiting, c.waits);
        EXPECT_NEAR(obj.position().z, c.waits ? 0.0f : 30 * 0.25f, 1e-3);
        // Out of the way: it drives on, and is gone a second of driving later.
        worker.SetPosition(Vec3(30, 0, 0));
        if (ahead)
            ahead->SetPosition(Vec3(-30, 0, 0));
        Frames(c.waits ? 60 : 30);
        ASSERT_TRUE(car) << "waiting does not use up its lifetime";
        EXPECT_NEAR(obj.position().z, 60 * 0.25f, 1e-3);
        Frames(1);
        EXPECT_FALSE(car);
        if (ahead)
            world.Destroy(ahead.get());
    }
}

}  // namespace
}  // namespace tw::test
