// The worker under the virtual joystick: the dead zone, the trailing origin, the push and the
// facing, the animation parameters and layers, the gates, the drawn joystick; and the camera
// rig's drag and tap-to-pick of InputController.
#include <gtest/gtest.h>

#include "game/player/InputController.h"
#include "game/resources/ObjectController.h"
#include "platform/camera/Camera.h"
#include "platform/core/Layers.h"
#include "platform/physics/BoxCollider.h"
#include "platform/ui/GuiSystem.h"
#include "tests/game/player/WorkerFixture.h"

namespace tw::test {
namespace {

using WorkerMotionTest = WorkerFixture;

float UpperBodyRunning(const Animator& a) {
    return a.GetLayerWeight(a.GetLayerIndex("UpperBodyRunning"));
}
float UpperBodyIdle(const Animator& a) {
    return a.GetLayerWeight(a.GetLayerIndex("UpperBodyIdle"));
}

TEST_F(WorkerMotionTest, CreationSizesTheJoystickFromTheScreenAndFindsItsParts) {
    EXPECT_EQ(world.screenHeight, 1920);
    EXPECT_FLOAT_EQ(worker->jostickBigSize, 192);
    EXPECT_FLOAT_EQ(worker->jostickSmallSize, 96);
    EXPECT_EQ(worker->maxSpeed, 10);
    EXPECT_EQ(worker->playerTools.size(), 4u) << "inactive tools are found too";
    EXPECT_EQ(worker->rightHandle.get(), worker->stackArea->Find("RightHandle"));
    EXPECT_EQ(worker->leftHandle.get(), worker->stackArea->Find("LeftHandle"));
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "run");
    EXPECT_EQ(level->playerController.get(), worker);
}

TEST_F(WorkerMotionTest, WorkerSurvivesASceneChangeAndALaterDuplicateRemovesItself) {
    Ref<PlayerController> first(worker);
    Status s = world.LoadSceneNow("WorkerFixture");
    ASSERT_TRUE(s.ok()) << s.error();
    Frames(1);
    EXPECT_TRUE(first);
    EXPECT_EQ(PlayerController::instance.get(), first.get());
    EXPECT_EQ(world.FindObjectsOfType<PlayerController>(true).size(), 1u);
}

TEST_F(WorkerMotionTest, FingerFivePixelsFromTheOriginTurnsAndPushesNothing) {
    const Quat facing = worker->transform().rotation();
    finger.Down(540, 600);
    Frames(1);
    EXPECT_TRUE(worker->pressed);
    EXPECT_EQ(UpperBodyRunning(*animator), 1);
    EXPECT_EQ(UpperBodyIdle(*animator), 0);
    finger.Move(537, 604);
    for (int i = 0; i < 10; ++i)
        UntilPhysicsStep();
    EXPECT_FLOAT_EQ(worker->moveSpeed, 0.5f);
    EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 0);
    EXPECT_LT(Angle(worker->transform().rotation(), facing), 1e-3f);
    EXPECT_LT(glm::length(body->velocity() * Vec3(1, 0, 1)), 1e-4f);
    EXPECT_EQ(worker->firstInputPos, Vec3(540, 600, 0)) << "inside the joystick the origin stays";
}

TEST_F(WorkerMotionTest, FarFingerDragsTheOriginAndPushesAtFullStrength) {
    finger.Down(540, 600);
    Frames(1);
    // 300 pixels to the right: beyond the 192-pixel joystick, so the origin trails the finger
    // by 300 - 192 = 108 pixels in the next physics step, and the strength is capped at 10.
    finger.Move(840, 600);
    UntilPhysicsStep();
    EXPECT_NEAR(worker->firstInputPos.x, 648, 1e-3);
    EXPECT_FLOAT_EQ(worker->firstInputPos.y, 600);
    EXPECT_FLOAT_EQ(worker->moveSpeed, 10);
    EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 1);
    EXPECT_EQ(worker->direction, Vec3(-1, 0, 0)) << "from the finger to the origin";

    // The worker turns to face the finger (world +x) and is pushed along its facing.
    for (int i = 0; i < 20; ++i)
        UntilPhysicsStep();
    EXPECT_NEAR(worker->transform().forward().x, 1, 1e-3);
    EXPECT_GT(body->velocity().x, 1);
    EXPECT_GT(worker->transform().position().x, 0.5f);
    EXPECT_NEAR(worker->firstInputPos.x, 840 - 192, 1e-3) << "the origin keeps its distance";
}

TEST_F(WorkerMotionTest, ScreenVerticalSteersAlongWorldZ) {
    finger.Down(540, 600);
    Frames(1);
    finger.Move(540, 500);  // down the screen: the worker walks towards -z
    for (int i = 0; i < 20; ++i)
        UntilPhysicsStep();
    EXPECT_NEAR(worker->transform().forward().z, -1, 1e-3);
    EXPECT_LT(worker->transform().position().z, -0.5f);
    EXPECT_NEAR(worker->transform().position().x, 0, 1e-3);
}

TEST_F(WorkerMotionTest, PauseDuringADragStopsThePushAndLiftingStillResets) {
    finger.Down(540, 600);
    Frames(1);
    finger.Move(540, 750);
    for (int i = 0; i < 15; ++i)
        UntilPhysicsStep();
    const float steering = body->velocity().z;
    ASSERT_GT(steering, 1);

    worker->PausePlayer();
    Frames(1);
    EXPECT_EQ(worker->firstInputPos, Vec3(0)) << "a closed gate clears the origin";
    EXPECT_TRUE(worker->pressed) << "but the finger still counts as down";
    // No more pushes: drag alone slows the body, step after step.
    float last = body->velocity().z;
    for (int i = 0; i < 10; ++i) {
        UntilPhysicsStep();
        EXPECT_LT(body->velocity().z, last);
        last = body->velocity().z;
    }
    EXPECT_FLOAT_EQ(worker->moveSpeed, 10) << "the motion step did not run";

    finger.Up();
    Frames(1);
    EXPECT_FALSE(worker->pressed);
    EXPECT_EQ(worker->presentInputPos, Vec3(0));
    EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 0);
    EXPECT_EQ(UpperBodyRunning(*animator), 0);
    EXPECT_EQ(UpperBodyIdle(*animator), 1);

    // A press while paused does not steer; after ResumePlayer a new press does.
    finger.Down(540, 600);
    Frames(1);
    EXPECT_FALSE(worker->pressed);
    finger.Up();
    worker->ResumePlayer();
    Frames(1);
    finger.Down(540, 600);
    Frames(1);
    EXPECT_TRUE(worker->pressed);
    EXPECT_EQ(worker->firstInputPos, Vec3(540, 600, 0));
}

TEST_F(WorkerMotionTest, LevelGateClosedMidDragMeasuresFromTheCornerWhenItReopens) {
    finger.Down(540, 600);
    Frames(1);
    level->PauseGame();
    Frames(1);
    EXPECT_EQ(worker->firstInputPos, Vec3(0));
    level->ResumeGame();
    finger.Move(30, 40);
    UntilPhysicsStep();
    // The origin is the screen corner now: 50 pixels away gives strength 5.
    EXPECT_TRUE(worker->pressed);
    EXPECT_FLOAT_EQ(worker->moveSpeed, 5);
}

TEST_F(WorkerMotionTest, SpaceGivesAnUpwardVelocityChange) {
    finger.Press(Key::Space);
    Frames(1);
    UntilPhysicsStep();
    // 1000 x (1/60 s) m/s added at once, then one step of gravity and drag.
    EXPECT_GT(body->velocity().y, 10);
}

TEST_F(WorkerMotionTest, SpaceInTheAirAddsNothing) {
    // Presses a few frames apart, as a player hammers the key: only the first, from the
    // ground, lifts the worker; the rest find it in the air.
    float highest = 0;
    for (int press = 0; press < 8; ++press) {
        finger.Press(Key::Space);
        for (int f = 0; f < 6; ++f) {
            Frames(1);
            highest = std::max(highest, worker->transform().position().y);
        }
    }
    EXPECT_LT(highest, 3.5f) << "one jump's height, not eight";
    Step(3);
    EXPECT_NEAR(worker->transform().position().y, 0, 0.05) << "back on the floor";
    finger.Press(Key::Space);
    Frames(1);
    UntilPhysicsStep();
    EXPECT_GT(body->velocity().y, 10) << "and able to jump again";
}

TEST_F(WorkerMotionTest, KnobStaysInsideTheRingAtEveryScreenSize) {
    GuiSystem& gui = world.System<GuiSystem>();
    worker->fixedJoystick = true;
    struct Case {
        int width, height;
        float reach;  // furthest the knob's centre goes from the ring's centre
    };
    const Case cases[] = {{1080, 1920, 90}, {540, 960, 45}, {360, 640, 30}, {1440, 2560, 90}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        world.screenWidth = c.width;
        world.screenHeight = c.height;
        worker->jostickBigSize = static_cast<float>(c.height / 10);
        worker->jostickSmallSize = static_cast<float>(c.height / 20);
        const float ring = worker->jostickBigSize / 2;

        // The first frame of the touch already draws the knob under the finger.
        finger.Down(200, 300);
        Frames(1);
        ASSERT_EQ(gui.commands().size(), 2u);
        const Rect base = gui.commands()[0].rect;
        const Rect first = gui.commands()[1].rect;
        EXPECT_FLOAT_EQ(first.x + first.width / 2, base.x + base.width / 2);
        EXPECT_FLOAT_EQ(first.y + first.height / 2, base.y + base.height / 2);

        // Dragged far away, the knob's centre stops inside the ring.
        finger.Move(200 + 400, 300);
        UntilPhysicsStep();
        ASSERT_EQ(gui.commands().size(), 2u);
        const Rect knob = gui.commands()[1].rect;
        const float offset = (knob.x + knob.width / 2) - (base.x + base.width / 2);
        EXPECT_NEAR(offset, c.reach, 1e-3);
        EXPECT_LT(offset, ring);
        finger.Up();
        Frames(1);
    }
}

TEST_F(WorkerMotionTest, FixedJoystickIsDrawnWithTheKnobHeldWithin90Pixels) {
    GuiSystem& gui = world.System<GuiSystem>();
    worker->fixedJoystick = true;
    Frames(1);
    EXPECT_TRUE(gui.commands().empty()) << "nothing drawn without an origin";

    finger.Down(500, 500);
    Frames(1);
    finger.Move(800, 500);
    UntilPhysicsStep();
    EXPECT_EQ(worker->firstInputPos, Vec3(500, 500, 0)) << "a fixed joystick's origin stays";
    ASSERT_EQ(gui.commands().size(), 2u);
    // Top-left rectangles: y counts from the top of the 1920-pixel screen.
    EXPECT_EQ(gui.commands()[0].rect, (Rect{500 - 96, 1920 - 500 - 96, 192, 192}));
    EXPECT_EQ(gui.commands()[0].texture, worker->joystickBig);
    EXPECT_EQ(gui.commands()[1].rect, (Rect{590 - 48, 1920 - 500 - 48, 96, 96}));
    EXPECT_EQ(gui.commands()[1].texture, worker->joystickSmall);

    finger.Up();
    Frames(1);
    EXPECT_TRUE(gui.commands().empty());
}

class InputControllerTest : public WorkerFixture {
protected:
    void SetUp() override {
        WorkerFixture::SetUp();
        GameObject& cam = world.CreateObject("MainCamera");
        cam.tag = "MainCamera";
        cam.SetPosition(Vec3(0, 10, -10));
        cam.SetEulerAngles(Vec3(45, 0, 0));
        cam.AddComponent<Camera>();
        rig = &world.CreateObject("Rig");
        input = &world.CreateObject("Input").AddComponent<InputController>();
        input->camParent = Ref<GameObject>(rig);
        input->rotateSensitivity = 6;
    }
    /// A pickable box on the line of sight through the screen centre, `along` units out.
    ObjectController& Pickable(float along) {
        Camera* cam = Camera::Main(world);
        const Ray ray = cam->ScreenPointToRay(Vec3(540, 960, 0));
        GameObject& o = world.CreateObject("Pickable");
        o.SetLayer(NameToLayer("PickableObject"));
        o.SetPosition(ray.GetPoint(along));
        o.AddComponent<BoxCollider>();
        world.System<Physics>().SyncTransforms();
        return o.AddComponent<ObjectController>();
    }
    GameObject* rig = nullptr;
    InputController* input = nullptr;
};

TEST_F(InputControllerTest, DragTurnsTheRigByPixelsTimesSensitivityTimesFrameTime) {
    finger.Down(100, 100);
    Frames(1);
    EXPECT_TRUE(input->moveStarted);
    finger.Move(160, 300);
    Frames(1);
    EXPECT_NEAR(input->yRotation, 60 * 6 / 60.0f, 1e-4);
    EXPECT_NEAR(rig->localEulerAngles().y, 6, 1e-3);
    // A move of one pixel or less waits until the finger has gone further.
    finger.Move(161, 300);
    Frames(1);
    EXPECT_NEAR(input->yRotation, 6, 1e-4);
    finger.Move(162, 300);
    Frames(1);
    EXPECT_NEAR(input->yRotation, 6 + 2 * 6 / 60.0f, 1e-4);
    finger.Up();
    Frames(1);
    EXPECT_FALSE(input->moveStarted);
    EXPECT_EQ(input->firstTouch, Vec3(0));
}

TEST_F(InputControllerTest, TapPicksTheFirstUnpickedObjectAndStartsNoDrag) {
    ObjectController& near = Pickable(8);
    ObjectController& far = Pickable(14);
    near.Pick();
    testing::internal::CaptureStdout();
    finger.Down(540, 960);
    Frames(1);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(far.IsPicked()) << "the picked one passes the tap on";
    EXPECT_EQ(log, "Object Picked\n");
    EXPECT_TRUE(input->hit);
    EXPECT_FALSE(input->moveStarted);
    finger.Move(400, 960);
    Frames(1);
    EXPECT_EQ(input->yRotation, 0) << "a press that picked turns nothing";
    finger.Up();
    Frames(1);
    EXPECT_FALSE(input->hit);
}

TEST_F(InputControllerTest, NothingPickableBeyondFiftyUnits) {
    ObjectController& far = Pickable(60);
    finger.Down(540, 960);
    Frames(1);
    EXPECT_FALSE(far.IsPicked());
    EXPECT_TRUE(input->moveStarted);
}

}  // namespace
}  // namespace tw::test
