// Shadows as the player sees them: a box darkens the ground on the far side from the sun,
// the Shadows setting takes it away, and with the cached map of still casters a box that
// moves takes its shadow along (leaving no ghost where it stood) while a still one keeps its
// shadow without the map being redrawn each frame.
#include "RenderTest.h"
#include "platform/camera/Camera.h"
#include "platform/gfx/DrawList.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/RenderSettings.h"

namespace tw::test {
namespace {

class ShadowRenderTest : public RenderTest {
protected:
    // A camera straight above a wide ground slab whose top is at y = 0.
    void BuildGround() {
        auto& cam = world->CreateObject("Main Camera");
        cam.tag = "MainCamera";
        cam.SetLocalPosition(Vec3(0, 24, 0));
        cam.SetEulerAngles(Vec3(90, 0, 0));
        cam.AddComponent<Camera>();
        auto& ground = world->CreateObject("Ground");
        ground.SetLocalPosition(Vec3(0, -0.5f, 0));
        ground.SetLocalScale(Vec3(60, 1, 60));
        auto& r = ground.AddComponent<MeshRenderer>();
        r.model = ModelName("box");
        r.color = Color(0.6f, 0.6f, 0.6f, 1);
        r.castShadows = false;
    }
    GameObject& AddBox(const char* name, Vec3 at) {
        auto& box = world->CreateObject(name);
        box.SetLocalPosition(at);
        box.SetLocalScale(Vec3(1.5f, 3, 1.5f));
        auto& r = box.AddComponent<MeshRenderer>();
        r.model = ModelName("box");
        r.color = Color(0.8f, 0.2f, 0.2f, 1);
        return box;
    }
    // Where the sunlight through a box's centre reaches the ground.
    Vec3 ShadowOf(const GameObject& box) const {
        const Vec3 d = renderer->lightDirection;
        const Vec3 c = box.localPosition;
        return c + d * (-c.y / d.y);
    }
    // Ground on the sunny side of a box, clear of it as the camera sees it: in full sun.
    Vec3 SunnySideOf(const GameObject& box) const {
        const Vec3 c = box.localPosition;
        const Vec3 s = ShadowOf(box);
        return Vec3(c.x + 3 * (c.x - s.x), 0, c.z + 3 * (c.z - s.z));
    }
    float Ground(Vec3 p) const {
        return AtScreen(Vec2(WorldToScreenPoint(renderer->view(), Vec2(kWidth, kHeight), p)))
            .luminance();
    }
    uint64_t Redraws() const { return renderer->stats().stillMapRedraws; }
};

TEST_F(ShadowRenderTest, ACasterDarkensTheGroundAndTheSettingTakesItAway) {
    BuildGround();
    const GameObject& box = AddBox("Box", Vec3(0, 1.5f, 0));
    // Moving at first, then settled into the cached map: shadowed both ways.
    for (int frames : {2, static_cast<int>(DrawList::kStillFrames) + 2}) {
        Frames(frames);
        SCOPED_TRACE(frames);
        EXPECT_LT(Ground(ShadowOf(box)), Ground(SunnySideOf(box)) * 0.8f);
    }
    RenderSettings& settings = world->System<RenderSettings>();
    settings.shadows = false;
    Frame();
    EXPECT_NEAR(Ground(ShadowOf(box)), Ground(SunnySideOf(box)), 0.02f);
    settings.shadows = true;
    Frame();
    EXPECT_LT(Ground(ShadowOf(box)), Ground(SunnySideOf(box)) * 0.8f) << "back on";
}

TEST_F(ShadowRenderTest, AMovingCasterTakesItsShadowAlongOverTheCachedMap) {
    BuildGround();
    const GameObject& still = AddBox("Still", Vec3(-5, 1.5f, 3));
    GameObject& mover = AddBox("Mover", Vec3(4, 1.5f, -3));
    Frames(static_cast<int>(DrawList::kStillFrames) + 2);
    const Vec3 start = ShadowOf(mover);
    const float sun = Ground(SunnySideOf(still));
    ASSERT_LT(Ground(start), sun * 0.8f);

    // The mover leaves the cached map once (one redraw without it), then walks on drawn over
    // a copy of it: its shadow goes where it goes, the old place is sunny again, and the still
    // box's shadow stays, with no further redraw.
    const uint64_t before = Redraws();
    for (int i = 0; i < 12; ++i) {
        mover.SetLocalPosition(mover.localPosition + Vec3(0, 0, 0.5f));
        Frame();
        ASSERT_LT(Ground(ShadowOf(mover)), sun * 0.8f) << "step " << i;
    }
    EXPECT_EQ(Redraws(), before + 1);
    EXPECT_NEAR(Ground(start), sun, 0.02f) << "a ghost shadow where the mover stood";
    EXPECT_LT(Ground(ShadowOf(still)), sun * 0.8f);

    // Once it holds still it joins the map again; then nothing is redrawn.
    Frames(static_cast<int>(DrawList::kStillFrames) + 2);
    EXPECT_EQ(Redraws(), before + 2);
    Frames(5);
    EXPECT_EQ(Redraws(), before + 2);
    EXPECT_LT(Ground(ShadowOf(mover)), sun * 0.8f);

    // A caster that goes away takes its shadow from the cached map.
    mover.SetActive(false);
    Frame();
    EXPECT_NEAR(Ground(ShadowOf(mover)), sun, 0.02f);
}

TEST_F(ShadowRenderTest, TheMapFollowsAViewThatLeavesItsFittedArea) {
    BuildGround();
    const GameObject& near = AddBox("Near", Vec3(0, 1.5f, 0));
    const GameObject& far = AddBox("Far", Vec3(26, 1.5f, 0));
    Frames(static_cast<int>(DrawList::kStillFrames) + 2);
    const uint64_t settled = Redraws();
    // A small move stays inside the fitted area: the map is kept.
    GameObject* cam = world->Find("Main Camera");
    cam->SetLocalPosition(cam->localPosition + Vec3(1, 0, 0));
    Frame();
    EXPECT_EQ(Redraws(), settled);
    EXPECT_LT(Ground(ShadowOf(near)), Ground(SunnySideOf(near)) * 0.8f);
    // Over to the far box: the map is fitted again and shows its shadow.
    cam->SetLocalPosition(Vec3(26, cam->localPosition.y, cam->localPosition.z));
    Frame();
    EXPECT_GT(Redraws(), settled);
    EXPECT_LT(Ground(ShadowOf(far)), Ground(SunnySideOf(far)) * 0.8f);
}

TEST_F(ShadowRenderTest, ReadingTheMapOnlyWhereShadowsCanFallChangesNoPixel) {
    BuildGround();
    // Seen at a slant, so the boxes' sides and their shadows on the ground both show; one box
    // turned, one moving, one settled into the cached map.
    GameObject* cam = world->Find("Main Camera");
    cam->SetLocalPosition(Vec3(0, 16, -14));
    cam->SetEulerAngles(Vec3(50, 0, 0));
    AddBox("Still", Vec3(-4, 1.5f, 2));
    AddBox("Turned", Vec3(3, 1.5f, 4)).SetEulerAngles(Vec3(0, 30, 0));
    GameObject& mover = AddBox("Mover", Vec3(1, 1.5f, -2));
    Frames(static_cast<int>(DrawList::kStillFrames) + 2);
    for (bool moving : {false, true}) {
        SCOPED_TRACE(moving ? "a box moving" : "all still");
        if (moving)
            mover.SetLocalPosition(mover.localPosition + Vec3(0.4f, 0, 0.3f));
        renderer->Draw();
        int w = 0, h = 0;
        const std::vector<uint8_t> kept = renderer->ReadPixels(w, h);
        const FrameStats cut = renderer->stats();
        renderer->readShadowsEverywhere = true;
        renderer->Draw();
        const std::vector<uint8_t> everywhere = renderer->ReadPixels(w, h);
        renderer->readShadowsEverywhere = false;
        RenderSettings& settings = world->System<RenderSettings>();
        settings.shadows = false;
        renderer->Draw();
        const std::vector<uint8_t> sunlit = renderer->ReadPixels(w, h);
        settings.shadows = true;
        // The ground was cut and read only in part: most of it is sunny.
        EXPECT_GT(cut.shadedPieces, 0u);
        EXPECT_LT(cut.shadedPieces, cut.pieces);
        auto unlike = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
            int n = 0;
            for (size_t i = 0; i + 3 < a.size(); i += 4)
                n += std::abs(int{a[i]} - int{b[i]}) > 2 ||
                     std::abs(int{a[i + 1]} - int{b[i + 1]}) > 2 ||
                     std::abs(int{a[i + 2]} - int{b[i + 2]}) > 2;
            return n;
        };
        EXPECT_EQ(unlike(kept, everywhere), 0) << "pixels unlike those of the map read everywhere";
        EXPECT_GT(unlike(sunlit, everywhere), 5000) << "too few shadows to compare";
    }
}

}  // namespace
}  // namespace tw::test
