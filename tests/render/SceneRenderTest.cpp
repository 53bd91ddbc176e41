// The 3D pass as the player sees it: the fixture scene's sky, a lit box where the camera
// looks, the HUD counter, one draw per model and material, the grave's pit deepening.
#include <set>

#include "RenderTest.h"
#include "platform/camera/Camera.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/SkinnedMeshRenderer.h"
#include "platform/gfx/TrailRenderer.h"

namespace tw::test {
namespace {

class SceneRenderTest : public RenderTest {
protected:
    void LoadFixture() {
        ASSERT_TRUE(world->LoadSceneNow("RenderFixture")) << world->sceneLoadError();
        Frames(2);
    }
    size_t DistinctPairs() const {
        std::set<std::pair<int, uint32_t>> pairs;
        for (ModelRenderer* r : world->FindObjectsOfType<ModelRenderer>())
            if (r->enabled())
                pairs.insert({r->model.index(), ColorKey(r->color)});
        return pairs.size();
    }
};

TEST_F(SceneRenderTest, FixtureShowsSkyLitBoxAndHudCounter) {
    LoadFixture();
    // Sky along the top, away from the HUD counter in the top-left corner.
    const Color sky = renderer->skyColor;
    for (int x : {kWidth / 2, kWidth - 20}) {
        const Pixel p = At(x, 4);
        EXPECT_NEAR(p.r, sky.r * 255, 3) << x;
        EXPECT_NEAR(p.g, sky.g * 255, 3) << x;
        EXPECT_NEAR(p.b, sky.b * 255, 3) << x;
    }
    // The camera looks at the red crate's front face, which the sun reaches: red, and
    // brighter than the same colour under ambient light alone.
    const Pixel centre = At(kWidth / 2, kHeight / 2);
    EXPECT_GT(centre.r, centre.g + 60);
    EXPECT_GT(centre.r, centre.b + 60);
    EXPECT_GT(centre.r, 0xe0 * 0.6);
    // The crate's top faces the sun more squarely than its front.
    const Vec3 top = WorldToScreenPoint(renderer->view(), Vec2(kWidth, kHeight), Vec3(0, 2, 0.5f));
    EXPECT_GT(AtScreen(Vec2(top)).luminance(), centre.luminance());
    // The coin counter's digits: white text in the top-left, over the sky.
    const int lit =
        CountDiffering(85, 20, 165, 75,
                       Pixel{static_cast<int>(sky.r * 255), static_cast<int>(sky.g * 255),
                             static_cast<int>(sky.b * 255)});
    EXPECT_GT(lit, 300);
    int white = 0;
    for (int y = 20; y < 75; ++y)
        for (int x = 85; x < 165; ++x)
            white += At(x, y).luminance() > 0.95f;
    EXPECT_GT(white, 150);
}

TEST_F(SceneRenderTest, OneDrawCallPerDistinctModelAndMaterial) {
    LoadFixture();
    EXPECT_EQ(static_cast<size_t>(renderer->stats().drawCalls), DistinctPairs());
    EXPECT_EQ(DistinctPairs(), 7u);
    // A box in a colour already used adds an instance, not a draw; a new colour adds one.
    auto add = [&](Color c) {
        auto& r = world->CreateObject("Extra").AddComponent<MeshRenderer>();
        r.color = c;
        r.model = ModelName("box");
        return &r;
    };
    const auto* crate = world->Find("Crate")->GetComponent<MeshRenderer>();
    const size_t instances = renderer->stats().instances;
    add(crate->color);
    Frame();
    EXPECT_EQ(renderer->stats().drawCalls, 7);
    EXPECT_EQ(renderer->stats().instances, instances + 1);
    add(Color(0.1f, 0.9f, 0.9f, 1));
    Frame();
    EXPECT_EQ(renderer->stats().drawCalls, 8);
    EXPECT_EQ(static_cast<size_t>(renderer->stats().drawCalls), DistinctPairs());
    // A trail is one more draw; the shadow pass skips batches that cast none (the tiles).
    auto& tool = world->CreateObject("Tool");
    tool.AddComponent<TrailRenderer>();
    for (int i = 0; i < 4; ++i) {
        tool.SetLocalPosition(tool.localPosition + Vec3((0.3f), 0, 0));
        Frame();
    }
    EXPECT_EQ(renderer->stats().drawCalls, 9);
    EXPECT_EQ(renderer->stats().shadowDrawCalls, 7);
}

TEST_F(SceneRenderTest, GravePitDeepensWithItsBlendShape) {
    // Straight down onto a grave: dug out, the rim's shadow falls into the pit on the sunny
    // side; untouched, the floor at the rim's height is in full sun.
    auto& cam = world->CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.SetLocalPosition(Vec3(0, 6, 0));
    cam.SetEulerAngles(Vec3(90, 0, 0));
    cam.AddComponent<Camera>();
    auto& grave = world->CreateObject("Grave").AddComponent<SkinnedMeshRenderer>();
    grave.color = Color(0.58f, 0.42f, 0.27f, 1);
    auto floorPixel = [&](float floorY) {
        return AtScreen(Vec2(
            WorldToScreenPoint(renderer->view(), Vec2(kWidth, kHeight), Vec3(0.38f, floorY, 0))));
    };
    grave.SetBlendShapeWeight(0, 0);
    Frame();
    const float untouched = floorPixel(0.446f).luminance();
    grave.SetBlendShapeWeight(0, 100);
    Frame();
    const float dug = floorPixel(0.03f).luminance();
    EXPECT_LT(dug, untouched * 0.8f);
    // The far side of the pit floor stays in the sun at any depth.
    const float farSide = AtScreen(Vec2(WorldToScreenPoint(renderer->view(), Vec2(kWidth, kHeight),
                                                           Vec3(-0.4f, 0.03f, 0))))
                              .luminance();
    EXPECT_GT(farSide, dug * 1.25f);
}

TEST_F(SceneRenderTest, NeighbouringTilesShowNoSeamBetweenThem) {
    // Four open tiles of grass over their soil slabs, 18 apart as on the island, seen from
    // above at the game's angle: every pixel along the lines where they meet is grass.
    auto& cam = world->CreateObject("Main Camera");
    cam.tag = "MainCamera";
    cam.SetLocalPosition(Vec3(0, 30, -22));
    cam.SetEulerAngles(Vec3(55, 0, 0));
    cam.AddComponent<Camera>();
    const Color grass(0.46f, 0.70f, 0.33f, 1);
    for (float x : {-9.0f, 9.0f})
        for (float z : {-9.0f, 9.0f}) {
            auto& tile = world->CreateObject("Tile");
            tile.SetLocalPosition(Vec3(x, 0, z));
            tile.SetLocalScale(Vec3(18, 6, 18));
            tile.AddComponent<MeshRenderer>().model = ModelName("land_all_open");
            auto& top = world->CreateObject("Grass", &tile);
            auto& r = top.AddComponent<MeshRenderer>();
            r.model = ModelName("land_grass");
            r.color = grass;
        }
    Frames(2);
    const Vec2 size(kWidth, kHeight);
    const float lit =
        AtScreen(Vec2(WorldToScreenPoint(renderer->view(), size, Vec3(-5, 0, -5)))).luminance();
    int samples = 0, dark = 0;
    for (float t = -12; t <= 12; t += 0.25f)
        for (Vec3 p : {Vec3(0, 0, t), Vec3(t, 0, 0)}) {
            const Vec3 s = WorldToScreenPoint(renderer->view(), size, p);
            if (s.z <= 0 || s.x < 1 || s.y < 1 || s.x > kWidth - 2 || s.y > kHeight - 2)
                continue;
            ++samples;
            // The darkest of the pixel and its neighbours across the line.
            float darkest = 1;
            for (int d = -1; d <= 1; ++d)
                for (int e = -1; e <= 1; ++e)
                    darkest = std::min(darkest, AtScreen(Vec2(s) + Vec2(d, e)).luminance());
            dark += darkest < lit * 0.8f;
        }
    EXPECT_GT(samples, 100);
    EXPECT_EQ(dark, 0) << "of " << samples << " points on the joins, these show the soil";
}

}  // namespace
}  // namespace tw::test
