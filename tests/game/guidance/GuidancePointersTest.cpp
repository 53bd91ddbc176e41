// Goal arrows and billboards: HideArrow takes an arrow off the worker's waiting missions, and
// a billboard turns its back to the active virtual camera's object.
#include <gtest/gtest.h>

#include "game/flow/LevelController.h"
#include "game/guidance/ArrowController.h"
#include "game/guidance/LookAtCamera.h"
#include "game/player/PlayerController.h"
#include "platform/camera/Camera.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

class GuidancePointersTest : public SceneFixture {
protected:
    void SetUp() override {
        Status s = world.LoadSceneNow("GuidanceFixture");
        ASSERT_TRUE(s.ok()) << s.error();
        worker = PlayerController::instance.get();
        ASSERT_NE(worker, nullptr);
        Frames(1);
    }
    GameObject& Arrow(const char* name) { return *world.Find("/Arrows")->Find(name); }
    PlayerController* worker = nullptr;
};

TEST_F(GuidancePointersTest, HideArrowTakesOnlyItsOwnMissionAndHidesIt) {
    GameObject& mill = Arrow("Mill");
    GameObject& other = Arrow("Other");
    mill.SetActive(true);
    other.SetActive(true);
    worker->AddWaitingMission(&other, true);
    worker->AddWaitingMission(&mill, true);

    mill.GetComponent<ArrowController>()->HideArrow();
    EXPECT_FALSE(mill.activeSelf());
    ASSERT_EQ(worker->waitingMissions.size(), 1u);
    EXPECT_EQ(worker->waitingMissions[0].get(), &other);

    // An arrow that is no mission is only hidden.
    mill.SetActive(true);
    mill.GetComponent<ArrowController>()->HideArrow();
    EXPECT_FALSE(mill.activeSelf());
    EXPECT_EQ(worker->waitingMissions.size(), 1u);
}

// Where the board's face (its negative forward axis) points.
Vec3 Face(const GameObject& o) {
    return -o.forward();
}

TEST_F(GuidancePointersTest, BillboardFacesTheActiveVirtualCameraEveryFrameOrOnce) {
    GameObject& live = *world.Find("/Boards/Live");
    GameObject& fixed = *world.Find("/Boards/Fixed");
    GameObject& main = *world.Find("/Cameras/Main");
    Frames(1);
    EXPECT_GT(glm::dot(Face(live), Normalized(main.position() - live.position())), 0.9999f);
    EXPECT_GT(glm::dot(Face(fixed), Normalized(main.position() - fixed.position())), 0.9999f);
    EXPECT_GT(glm::dot(live.up(), kUp), 0.5f) << "upright, about the world's up";

    const Quat fixedBefore = fixed.rotation();
    main.SetPosition(Vec3(20, 10, 10));
    Frames(1);
    EXPECT_GT(glm::dot(Face(live), Normalized(main.position() - live.position())), 0.9999f);
    EXPECT_LT(Angle(fixed.rotation(), fixedBefore), 1e-3f) << "update false keeps its turn";

    fixed.SetActive(false);
    fixed.SetActive(true);  // and turns again when it becomes active
    EXPECT_GT(glm::dot(Face(fixed), Normalized(main.position() - fixed.position())), 0.9999f);
}

TEST_F(GuidancePointersTest, BillboardTurnsAgainWhenItMovesOrIsTurnedWithTheCameraStill) {
    GameObject& live = *world.Find("/Boards/Live");
    GameObject& main = *world.Find("/Cameras/Main");
    Frames(2);
    auto facing = [&] {
        return glm::dot(Face(live), Normalized(main.position() - live.position()));
    };
    live.SetPosition(Vec3(-15, 3, 4));  // carried away while the view stands still
    Frames(1);
    EXPECT_GT(facing(), 0.9999f);
    live.SetLocalRotation(Euler(0, 90, 30));  // a punch or a script turned it
    Frames(1);
    EXPECT_GT(facing(), 0.9999f);
    live.parent()->SetLocalRotation(Euler(0, 45, 0));  // its holder turned
    Frames(1);
    EXPECT_GT(facing(), 0.9999f);
    live.parent()->SetLocalRotation(Identity());
    Frames(1);
    EXPECT_GT(facing(), 0.9999f);
}

// A view settling on its target creeps by a hair each frame for a long while; the boards
// stay as they are until the creep adds up to something that could show.
TEST_F(GuidancePointersTest, BillboardLeavesAHairlineCameraCreepUntilItAddsUp) {
    GameObject& live = *world.Find("/Boards/Live");
    GameObject& main = *world.Find("/Cameras/Main");
    Frames(2);
    const Quat before = live.rotation();
    const Vec3 start = main.position();
    for (int i = 1; i <= 10; ++i) {
        main.SetPosition(start + Vec3(1e-6f * float(i), 0, 0));
        Frames(1);
    }
    EXPECT_EQ(live.rotation(), before) << "ten creeps of a micrometre";
    for (int i = 1; i <= 200 && live.rotation() == before; ++i) {
        main.SetPosition(start + Vec3(1e-5f + 1e-6f * float(i), 0, 0));
        Frames(1);
    }
    EXPECT_NE(live.rotation(), before) << "the creep added up past a tenth of a millimetre";
    main.SetPosition(start + Vec3(0, 0.5f, 0));
    Frames(1);
    EXPECT_GT(glm::dot(Face(live), Normalized(main.position() - live.position())), 0.9999f);
}

TEST_F(GuidancePointersTest, BillboardFollowsTheBlendTargetNotTheRenderedView) {
    GameObject& live = *world.Find("/Boards/Live");
    VirtualCamera& mill = *world.Find("/Cameras")->Find("Mill")->GetComponent<VirtualCamera>();
    mill.gameObject().SetActive(true);
    mill.SetPriority(20);
    Frames(3);  // the brain blends for 2 s; the active camera is the new one at once
    const CameraBrain& brain = *world.Find("/MainCamera")->GetComponent<CameraBrain>();
    ASSERT_TRUE(brain.IsBlending());
    ASSERT_EQ(brain.ActiveVirtualCamera(), &mill);
    EXPECT_GT(glm::dot(Face(live), Normalized(mill.gameObject().position() - live.position())),
              0.9999f);
    const Vec3 rendered = world.Find("/MainCamera")->position();
    EXPECT_LT(glm::dot(Face(live), Normalized(rendered - live.position())), 0.99f);
}

TEST_F(GuidancePointersTest, BillboardWithoutBrainOrLiveCameraKeepsItsRotation) {
    GameObject& live = *world.Find("/Boards/Live");
    const Quat turned = Euler(0, 37, 0);

    GameObject& main = *world.Find("/Cameras/Main");
    main.SetActive(false);  // no live virtual camera
    Frames(2);
    live.SetRotation(turned);
    Frames(2);
    EXPECT_LT(Angle(live.rotation(), turned), 1e-3f);

    main.SetActive(true);
    world.Destroy(world.Find("/MainCamera"));  // and no brain at all
    Frames(1);
    live.SetActive(false);
    live.SetActive(true);
    live.SetRotation(turned);
    Frames(2);
    EXPECT_LT(Angle(live.rotation(), turned), 1e-3f);
}

}  // namespace
}  // namespace tw::test
