// Virtual camera priorities, the brain's blends, following, and the screen projection.
#include <gtest/gtest.h>

#include "platform/camera/Camera.h"
#include "platform/camera/CameraBrain.h"
#include "platform/camera/CameraSystem.h"
#include "platform/camera/VirtualCamera.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Runs a world frame by frame and checks which virtual camera wins, how the brain moves the main
// camera toward it, and how points map to pixels and back. The camera tests place virtual cameras
// by hand or load the CameraRig scene, change priorities or enabled states, then step frames
// before reading the brain. Expected views are worked out as mixes of the two end poses, so they
// don't depend on the brain's own arithmetic. Vectors are compared axis by axis within a
// tolerance.
void ExpectVecNear(Vec3 actual, Vec3 expected, float tol, const std::string& what = "") {
    EXPECT_NEAR(actual.x, expected.x, tol) << what;
    EXPECT_NEAR(actual.y, expected.y, tol) << what;
    EXPECT_NEAR(actual.z, expected.z, tol) << what;
}

class CameraTest : public SceneFixture {
protected:
    CameraBrain& MakeBrain() {
        auto& o = world.CreateObject("Main Camera");
        // Camera::Main finds the camera by this tag. The brain sits on the same object and drives
        // its transform and field of view.
        o.tag = "MainCamera";
        o.AddComponent<Camera>();
        return o.AddComponent<CameraBrain>();
    }
    // Setting a priority counts as a fresh activation even when the value stays the same, so among
    // equals the camera made last leads.
    VirtualCamera& MakeCamera(std::string name, Vec3 position, int priority = 10) {
        auto& o = world.CreateObject(std::move(name));
        o.SetPosition(position);
        auto& vc = o.AddComponent<VirtualCamera>();
        vc.SetPriority(priority);
        return vc;
    }
};

TEST_F(CameraTest, LevelDataSetsPrioritiesAndTheFollowCameraWinsAtOnce) {
    ASSERT_TRUE(world.LoadSceneNow("CameraRig").ok()) << world.sceneLoadError();
    auto* closeUp = world.Find("CloseUp")->GetComponent<VirtualCamera>();
    auto* follow = world.Find("FollowCam")->GetComponent<VirtualCamera>();
    auto* brain = world.Find("Main Camera")->GetComponent<CameraBrain>();
    EXPECT_EQ(closeUp->Priority(), 5);
    EXPECT_EQ(follow->Priority(), 10) << "the default";
    Frames(1);
    EXPECT_EQ(brain->ActiveVirtualCamera(), follow);
    EXPECT_FALSE(brain->IsBlending()) << "the first camera is cut to";
    ExpectVecNear(brain->transform().position(), Vec3(2, 10, -7), 1e-5f);
    EXPECT_LT(Angle(brain->transform().rotation(), Euler(45, 0, 0)), 0.01f);
    ASSERT_EQ(Camera::Main(world), world.Find("Main Camera")->GetComponent<Camera>());
    EXPECT_EQ(Camera::Main(world)->nearClipPlane, 0.5f);

    // The follow camera keeps its offset as the worker walks.
    world.Find("Worker")->SetPosition({-4, 0, 8});
    Frames(1);
    // Worker (-4, 0, 8) plus the offset (0, 10, -10) gives (-4, 10, -2). One frame is enough, so
    // the follow camera moves before the brain takes its view; the other order would leave the
    // brain a frame behind.
    ExpectVecNear(brain->transform().position(), Vec3(-4, 10, -2), 1e-5f);
    ExpectVecNear(follow->transform().position(), Vec3(-4, 10, -2), 1e-5f);
}

TEST_F(CameraTest, HighestPriorityWinsAndTiesGoToTheMostRecent) {
    CameraBrain& brain = MakeBrain();
    VirtualCamera& a = MakeCamera("A", {1, 0, 0});
    VirtualCamera& b = MakeCamera("B", {2, 0, 0});
    VirtualCamera& c = MakeCamera("C", {3, 0, 0}, 5);
    struct Step {
        const char* what;
        std::function<void()> act;
        VirtualCamera* expected;
    };
    // The rows build on each other, so their order matters. A and B start at 10 and C at 5; later
    // C rises to 11 and B to 12. Disabling B then hands over to C, and destroying C leaves A,
    // because B is still disabled.
    const Step steps[] = {
        {"equal priorities: the last activated", [] {}, &b},
        {"re-prioritised to the same value", [&] { a.SetPriority(10); }, &a},
        {"re-activated", [&] { b.gameObject().SetActive(false), b.gameObject().SetActive(true); },
         &b},
        {"component re-enabled", [&] { a.SetEnabled(false), a.SetEnabled(true); }, &a},
        {"a higher priority beats recency", [&] { c.SetPriority(11); }, &c},
        {"raised above it", [&] { b.SetPriority(c.Priority() + 1); }, &b},
        {"the active one disabled", [&] { b.SetEnabled(false); }, &c},
        {"the active one removed", [&] { world.Destroy(&c.gameObject()); }, &a},
    };
    for (const Step& s : steps) {
        s.act();
        Frames(2);  // a removal completes at the end of the first
        // The active camera changes at once, even while the view is still blending toward it.
        EXPECT_EQ(brain.ActiveVirtualCamera(), s.expected) << s.what;
        EXPECT_EQ(world.System<CameraSystem>().Best(), s.expected) << s.what;
    }
}

TEST_F(CameraTest, SwitchBlendsOverTwoSecondsWithSmoothstep) {
    CameraBrain& brain = MakeBrain();
    VirtualCamera& main = MakeCamera("Main", {0, 10, 0});
    // Priority 0 keeps the close-up behind Main, although it was made later.
    VirtualCamera& closeUp = MakeCamera("CloseUp", {8, 2, 4}, 0);
    closeUp.fieldOfView = 40;
    closeUp.transform().SetEulerAngles({0, 90, 0});
    Frames(3);
    ASSERT_EQ(brain.ActiveVirtualCamera(), &main);

    closeUp.SetPriority(main.Priority() + 1);
    Frames(1);
    // The first frame of the blend: the close-up is active, the old view still shows.
    EXPECT_EQ(brain.ActiveVirtualCamera(), &closeUp);
    EXPECT_TRUE(brain.IsBlending());
    // The weight is still 0 on this frame, so the old view is matched exactly, without a
    // tolerance.
    EXPECT_EQ(brain.transform().position(), Vec3(0, 10, 0));
    const Vec3 from(0, 10, 0), to(8, 2, 4);
    struct Mark {
        int frames;  // since the first frame of the blend
        float weight;
    };
    int done = 0;
    // The weights are 3t^2 - 2t^3 with t = frames / 120. For 30 frames t is 0.25, and 0.1875 -
    // 0.03125 = 0.15625.
    for (const Mark& m : {Mark{30, 0.15625f}, Mark{60, 0.5f}, Mark{90, 0.84375f}}) {
        // Marks count from the start of the blend while Frames adds to what has already run, so
        // only the difference is stepped.
        Frames(m.frames - done);
        done = m.frames;
        EXPECT_NEAR(brain.blendWeight(), m.weight, 1e-4f) << m.frames << " frames";
        ExpectVecNear(brain.transform().position(), glm::mix(from, to, m.weight), 1e-3f);
        EXPECT_TRUE(brain.IsBlending());
    }
    // The field of view uses the same weight, from the default 60 down to 40: here 43.125.
    EXPECT_NEAR(Camera::Main(world)->fieldOfView, 60 - 20 * 0.84375f, 1e-3f);
    Frames(120 - done);
    EXPECT_FALSE(brain.IsBlending()) << "over after 2 s";
    // The finished blend lands on the target itself, so the comparison is exact.
    EXPECT_EQ(brain.transform().position(), to);
    EXPECT_LT(Angle(brain.transform().rotation(), Euler(0, 90, 0)), 0.01f);
    EXPECT_EQ(Camera::Main(world)->fieldOfView, 40);
}

TEST_F(CameraTest, SwitchDuringABlendStartsFromTheBlendedView) {
    CameraBrain& brain = MakeBrain();
    VirtualCamera& a = MakeCamera("A", {0, 0, 0});
    VirtualCamera& b = MakeCamera("B", {10, 0, 0}, 0);
    VirtualCamera& c = MakeCamera("C", {0, 0, 20}, 0);
    Frames(1);
    b.SetPriority(11);
    // The first of these frames shows weight 0, which leaves 60 frames of progress: t = 0.5, and
    // smoothstep gives 0.5 as well.
    Frames(61);  // one second into the blend: halfway
    const Vec3 blended = brain.transform().position();
    ASSERT_NEAR(blended.x, 5, 1e-3f);
    c.SetPriority(12);
    Frames(1);
    EXPECT_EQ(brain.ActiveVirtualCamera(), &c);
    EXPECT_EQ(brain.transform().position(), blended) << "neither A's view nor B's";
    Frames(60);
    // Halfway from about (5, 0, 0) to (0, 0, 20) is (2.5, 0, 10). A blend that started from B's
    // own view would be at x = 5.
    ExpectVecNear(brain.transform().position(), glm::mix(blended, Vec3(0, 0, 20), 0.5f), 1e-3f);
    Frames(60);
    EXPECT_FALSE(brain.IsBlending()) << "a fresh 2 s blend";
    EXPECT_EQ(brain.transform().position(), Vec3(0, 0, 20));
    (void)a;
}

TEST_F(CameraTest, OutgoingFollowCameraKeepsMovingDuringTheBlend) {
    ASSERT_TRUE(world.LoadSceneNow("CameraRig").ok()) << world.sceneLoadError();
    auto* brain = world.Find("Main Camera")->GetComponent<CameraBrain>();
    auto* closeUp = world.Find("CloseUp")->GetComponent<VirtualCamera>();
    GameObject& worker = *world.Find("Worker");
    Frames(1);
    closeUp->SetPriority(20);
    Frames(1);
    // Moved only after the blend has begun, so the outgoing camera has to follow while it is no
    // longer the active one.
    worker.SetPosition({-6, 0, 3});
    Frames(60);
    // The mix uses the follow camera's live pose, which gives (7, 6.5, -1). A view frozen at the
    // switch, with the worker still at x = 2, would give x = 11.
    ExpectVecNear(brain->transform().position(), glm::mix(Vec3(-6, 10, -7), Vec3(20, 3, 5), 0.5f),
                  1e-3f);
}

TEST_F(CameraTest, ScreenPointsAndRaysRoundTrip) {
    auto& o = world.CreateObject("Main Camera");
    o.tag = "MainCamera";
    auto& cam = o.AddComponent<Camera>();
    cam.nearClipPlane = 0.3f;
    // Half of the default 60 degree vertical view. At depth d the top edge lies d * tan(30) above
    // the axis, and the side edges lie at that height times the aspect.
    const float t30 = std::tan(glm::radians(30.0f));
    const float aspect = 1080.0f / 1920.0f;

    // Straight ahead is the centre; the top of the view is the top row; +x is right.
    struct Fixed {
        Vec3 point;
        Vec3 screen;
    };
    // Screen z is the depth along the view axis, not the distance: the second point is about 4.6
    // from the camera, yet its z is 4.
    for (const Fixed& f : {Fixed{{0, 0, 5}, {540, 960, 5}}, Fixed{{0, t30 * 4, 4}, {540, 1920, 4}},
                           Fixed{{-t30 * aspect * 2, 0, 2}, {0, 960, 2}}})
        ExpectVecNear(cam.WorldToScreenPoint(f.point), f.screen, 1e-2f);

    // An offset and three non-zero angles, so that a missing translation or a wrong rotation order
    // shows up in the round trip.
    o.SetPosition({3, 12, -9});
    o.SetEulerAngles({50, -20, 5});
    for (Vec3 p : {Vec3(0, 0, 0), Vec3(4, 1, 2), Vec3(-3, 0.5f, -4), Vec3(10, -2, 15)}) {
        const Vec3 s = cam.WorldToScreenPoint(p);
        ASSERT_GT(s.z, 0) << "in front of the camera";
        const Ray ray = cam.ScreenPointToRay(s);
        // Unit length makes the dot product below a distance along the ray.
        EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5f);
        // The ray passes through the point, and starts on the near plane.
        const float along = glm::dot(p - ray.origin, ray.direction);
        EXPECT_LT(glm::length(ray.GetPoint(along) - p), 1e-3f);
        // The ray starts at depth 0.3 although s carries the depth of the point itself.
        EXPECT_NEAR(cam.WorldToScreenPoint(ray.origin).z, 0.3f, 1e-4f);
        // Further along the ray is the same pixel, deeper.
        const Vec3 further = cam.WorldToScreenPoint(ray.GetPoint(along + 3));
        EXPECT_NEAR(further.x, s.x, 0.05f);
        EXPECT_NEAR(further.y, s.y, 0.05f);
        EXPECT_GT(further.z, s.z);
    }
}

TEST_F(CameraTest, MainIsTheCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::Main(world), nullptr);
    auto& other = world.CreateObject("Other").AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(world), nullptr) << "untagged";
    auto& o = world.CreateObject("Main");
    o.tag = "MainCamera";
    auto& main = o.AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(world), &main);
    // The tag and the component stay in place; being inactive is enough to drop the camera.
    o.SetActive(false);
    EXPECT_EQ(Camera::Main(world), nullptr);
    (void)other;
}

}  // namespace
}  // namespace tw::test
