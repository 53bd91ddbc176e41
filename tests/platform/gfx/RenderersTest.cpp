// The drawable components as level data and game code see them, and the frame's draw list
// that groups them into instanced draws.
#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <string_view>

#include "platform/gfx/DebugPanel.h"
#include "platform/gfx/DrawList.h"
#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/SkinnedMeshRenderer.h"
#include "platform/gfx/TrailRenderer.h"
#include "platform/ui/Text.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

using RenderersTest = SceneFixture;

TEST_F(RenderersTest, SceneDataNamesModelsColoursAndBlendWeights) {
    ASSERT_TRUE(world.LoadSceneNow("gfx/Renderers")) << world.sceneLoadError();
    auto* ground = world.Find("Ground")->GetComponent<MeshRenderer>();
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->model.str(), "tile");
    EXPECT_EQ(ground->model.index(), MeshLibrary::Instance().Find("tile"));
    EXPECT_FALSE(ground->castShadows);
    EXPECT_EQ(ColorKey(ground->color), 0x76b354ffu);
    auto* tree = world.Find("Tree")->GetComponent<MeshRenderer>();
    EXPECT_TRUE(tree->castShadows);
    auto* grave = world.Find("Grave")->GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(grave, nullptr);
    EXPECT_EQ(grave->model.str(), "grave");
    EXPECT_EQ(grave->blendShapeCount(), 1);
    EXPECT_FLOAT_EQ(grave->GetBlendShapeWeight(0), 30);
    // A skinned mesh is not a plain mesh renderer to GetComponent.
    EXPECT_EQ(world.Find("Grave")->GetComponent<MeshRenderer>(), nullptr);
    EXPECT_FALSE(world.Find("Tool")->GetComponent<TrailRenderer>()->emitting);
    // Negative whole numbers read as such (left-aligned labels).
    EXPECT_EQ(world.Find("Label")->GetComponent<Text>()->alignment, -1);
}

TEST_F(RenderersTest, AnUnknownModelRejectsTheSceneNamingFileObjectAndChoices) {
    Status s = world.LoadSceneNow("gfx/BadModel");
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().find("BadModel.json"), std::string::npos) << s.error();
    EXPECT_NE(s.error().find("/Forest/Pine"), std::string::npos) << s.error();
    EXPECT_NE(s.error().find("model"), std::string::npos) << s.error();
    EXPECT_NE(s.error().find("\"pinetree\""), std::string::npos) << s.error();
    EXPECT_NE(s.error().find("tombstone"), std::string::npos) << s.error();
    EXPECT_TRUE(world.Roots().empty());
}

TEST_F(RenderersTest, BlendWeightIsKeptAsSetAndDrawnWithinRange) {
    auto& g = world.CreateObject("Grave").AddComponent<SkinnedMeshRenderer>();
    EXPECT_EQ(g.GetBlendShapeWeight(0), 0);
    g.SetBlendShapeWeight(0, 45);
    EXPECT_EQ(g.GetBlendShapeWeight(0), 45);
    EXPECT_EQ(g.drawnBlendWeight(), 45);
    g.SetBlendShapeWeight(0, 130);
    EXPECT_EQ(g.GetBlendShapeWeight(0), 130);
    EXPECT_EQ(g.drawnBlendWeight(), 100);
    g.SetBlendShapeWeight(0, -5);
    EXPECT_EQ(g.drawnBlendWeight(), 0);
    EXPECT_EQ(g.GetBlendShapeWeight(1), 0);
}

TEST_F(RenderersTest, TrailLaysPointsWhileEmittingAndFadesOutAfterStopping) {
    auto& tool = world.CreateObject("Tool");
    auto& trail = tool.AddComponent<TrailRenderer>();
    trail.time = 0.5f;
    trail.emitting = false;
    Frames(3);
    EXPECT_TRUE(trail.points().empty());
    // Moving 0.1 per frame, beyond the minimum spacing: one point a frame.
    trail.emitting = true;
    for (int i = 0; i < 10; ++i) {
        tool.SetLocalPosition(tool.localPosition + Vec3((0.1f), 0, 0));
        Frames(1);
    }
    EXPECT_EQ(trail.points().size(), 10u);
    // Points older than 0.5 s drop off: 30 frames later only the resting head is fresh.
    Frames(30);
    EXPECT_EQ(trail.points().size(), 1u);
    EXPECT_NEAR(trail.points().back().position.x, 1.0f, 1e-5f);
    // Stopped, nothing new is laid and what is left ages out.
    trail.emitting = false;
    tool.SetLocalPosition(tool.localPosition + Vec3((1), 0, 0));
    Frames(31);
    EXPECT_TRUE(trail.points().empty());
}

class DrawListTest : public SceneFixture {
protected:
    ModelRenderer& Add(const char* model, Color c, Vec3 pos = Vec3(0), bool shadows = true) {
        auto& o = world.CreateObject(model);
        o.SetLocalPosition(pos);
        auto& r = o.AddComponent<MeshRenderer>();
        r.model = ModelName(model);
        r.color = c;
        r.castShadows = shadows;
        return r;
    }
    ViewPose view;
    DrawList list;
};

TEST_F(DrawListTest, OneBatchPerModelAndColourWithEveryInstance) {
    const Color red(1, 0, 0, 1), blue(0, 0, 1, 1);
    Add("box", red, Vec3(1, 0, 0));
    Add("box", blue);
    Add("box", red, Vec3(2, 0, 0), false);
    Add("tree", red);
    Add("box", red, Vec3(3, 0, 0));
    list.Build(world, view);
    ASSERT_EQ(list.batches().size(), 3u);
    EXPECT_EQ(list.drawCallCount(), 3u);
    const DrawBatch& redBoxes = list.batches()[0];
    EXPECT_EQ(redBoxes.model, MeshLibrary::Instance().Find("box"));
    EXPECT_EQ(ColorKey(redBoxes.color), ColorKey(red));
    ASSERT_EQ(redBoxes.instances.size(), 3u);
    // Shadow casters first, so the shadow pass draws a prefix.
    EXPECT_EQ(redBoxes.shadowCasters, 2u);
    EXPECT_EQ(redBoxes.instances[0].model[3].x, 1);
    EXPECT_EQ(redBoxes.instances[1].model[3].x, 3);
    EXPECT_EQ(redBoxes.instances[2].model[3].x, 2);
    const auto& lib = MeshLibrary::Instance();
    EXPECT_EQ(list.triangleCount(), 4 * lib.Get(lib.Find("box")).triangleCount() +
                                        lib.Get(lib.Find("tree")).triangleCount());
    EXPECT_EQ(list.instanceCount(), 5u);
}

// The cached shadow map holds the casters that kept pose and shape for kStillFrames builds;
// any change of one of them, inside the map's light volume, makes the map stale.
TEST_F(DrawListTest, CastersJoinTheStillOnesOnceSettledAndLeaveOnAnyChange) {
    const Mat4 everywhere = glm::ortho(-50.0f, 50.0f, -50.0f, 50.0f, -50.0f, 50.0f);
    struct Case {
        const char* name;
        std::function<void(SkinnedMeshRenderer&)> change;
        bool staysInView;  // still built, as a moving caster, after the change
        bool stale;
    };
    const Case cases[] = {
        {"moved",
         [](SkinnedMeshRenderer& r) {
             r.gameObject().SetLocalPosition(r.gameObject().localPosition + Vec3(0.01f, 0, 0));
         },
         true, true},
        {"reshaped", [](SkinnedMeshRenderer& r) { r.SetBlendShapeWeight(0, 60); }, true, true},
        {"stops casting", [](SkinnedMeshRenderer& r) { r.castShadows = false; }, true, true},
        {"disabled", [](SkinnedMeshRenderer& r) { r.SetEnabled(false); }, false, true},
        {"moved outside the light volume",
         [](SkinnedMeshRenderer& r) {
             r.gameObject().SetLocalPosition(
                 Vec3(500, r.gameObject().localPosition.y, r.gameObject().localPosition.z));
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrawList fresh;
        fresh.shadowVolume = everywhere;
        auto& o = world.CreateObject("Grave");
        o.SetLocalPosition(Vec3(0, 0, 0));
        auto& grave = o.AddComponent<SkinnedMeshRenderer>();
        grave.SetBlendShapeWeight(0, 20);
        if (std::string_view(c.name) == "moved outside the light volume")
            o.SetLocalPosition(
                Vec3(400, o.localPosition.y,
                     o.localPosition.z));  // it sits outside the volume before and after
        // The first build sees it change (it is new), then it holds still.
        for (uint32_t i = 0; i <= DrawList::kStillFrames; ++i) {
            fresh.Build(world, view);
            ASSERT_EQ(fresh.batches()[0].movingCasters, i < DrawList::kStillFrames ? 1u : 0u) << i;
        }
        EXPECT_EQ(fresh.batches()[0].shadowCasters, 1u);
        EXPECT_TRUE(fresh.TakeStillCastersChanged());  // joined (or the first build)
        fresh.Build(world, view);
        EXPECT_FALSE(fresh.TakeStillCastersChanged());
        const auto still = fresh.StillCasters(world, everywhere);
        EXPECT_EQ(still.size(), o.localPosition.x < 50 ? 1u : 0u);

        c.change(grave);
        fresh.Build(world, view);
        EXPECT_EQ(fresh.TakeStillCastersChanged(), c.stale);
        EXPECT_EQ(fresh.batches().size(), c.staysInView ? 1u : 0u);
        if (c.staysInView) {
            EXPECT_EQ(fresh.batches()[0].shadowCasters - fresh.batches()[0].movingCasters, 0u);
        }
        EXPECT_TRUE(fresh.StillCasters(world, everywhere).empty());
        world.Destroy(&o);
        Frames(1);
    }
}

TEST_F(DrawListTest, HiddenRenderersDrawNothingAndBatchesFollowTheScene) {
    auto& a = Add("box", Color(1));
    auto& b = Add("sphere", Color(1));
    auto& c = Add("cone", Color(1));
    b.SetEnabled(false);
    c.gameObject().SetActive(false);
    list.Build(world, view);
    ASSERT_EQ(list.batches().size(), 1u);
    EXPECT_EQ(list.batches()[0].model, a.model.index());
    // Next frame: the first batch's renderer gone, the others back.
    world.Destroy(&a.gameObject());
    Frames(1);
    b.SetEnabled(true);
    c.gameObject().SetActive(true);
    list.Build(world, view);
    ASSERT_EQ(list.batches().size(), 2u);
    EXPECT_EQ(list.batches()[0].model, b.model.index());
    EXPECT_EQ(list.batches()[1].model, c.model.index());
}

TEST_F(DrawListTest, ModelsOutsideTheViewAreLeftOutAndTheirBatchesWithThem) {
    // The camera at the origin looks along +z.
    view.position = Vec3(0);
    view.rotation = Identity();
    Add("box", Color(1), Vec3(0, 0, 20));       // ahead
    Add("tree", Color(1), Vec3(0, 0, -20));     // behind
    Add("sphere", Color(1), Vec3(200, 0, 20));  // far to the right
    Add("cone", Color(1), Vec3(0, 0, 900));     // beyond the far plane
    Add("cylinder", Color(1), Vec3(0, 0, -3));  // just behind, its shadow may show
    list.Build(world, view, 9.0f / 16.0f);
    ASSERT_EQ(list.batches().size(), 2u);
    EXPECT_EQ(list.batches()[0].model, MeshLibrary::Instance().Find("box"));
    EXPECT_EQ(list.batches()[1].model, MeshLibrary::Instance().Find("cylinder"));
    EXPECT_EQ(list.culledCount(), 3u);
    EXPECT_EQ(list.drawCallCount(), 2u);
    // Without a screen to fit, nothing is left out.
    list.Build(world, view);
    EXPECT_EQ(list.batches().size(), 5u);
    EXPECT_EQ(list.culledCount(), 0u);
}

TEST_F(DrawListTest, InstancesCarryWorldTransformsAndBlendWeights) {
    auto& parent = world.CreateObject("Parent");
    parent.SetLocalPosition(Vec3(10, 0, 0));
    parent.SetLocalScale(Vec3(2));
    auto& child = world.CreateObject("Grave", &parent);
    child.SetLocalPosition(Vec3(1, 0, 0));
    auto& g = child.AddComponent<SkinnedMeshRenderer>();
    g.SetBlendShapeWeight(0, 50);
    list.Build(world, view);
    ASSERT_EQ(list.batches().size(), 1u);
    const DrawInstance& inst = list.batches()[0].instances[0];
    EXPECT_FLOAT_EQ(inst.model[3].x, 12);
    EXPECT_FLOAT_EQ(inst.model[0].x, 2);
    EXPECT_FLOAT_EQ(inst.extra.x, 0.5f);
}

TEST_F(DrawListTest, TrailsBecomeCameraFacingStripsThatNarrowWithAge) {
    auto& tool = world.CreateObject("Tool");
    auto& trail = tool.AddComponent<TrailRenderer>();
    trail.time = 1;
    trail.width = 0.5f;
    for (int i = 0; i < 5; ++i) {
        tool.SetLocalPosition(tool.localPosition + Vec3((0.2f), 0, 0));
        Frames(1);
    }
    view.position = Vec3(0, 0, -10);
    list.Build(world, view);
    ASSERT_EQ(list.trails().size(), 1u);
    const auto& v = list.trails()[0].vertices;
    ASSERT_EQ(v.size(), 10u);
    EXPECT_EQ(list.drawCallCount(), 1u);
    // Moving along x seen from -z: the ribbon spreads along y.
    const float oldest = glm::distance(v[0].position, v[1].position);
    const float newest = glm::distance(v[8].position, v[9].position);
    EXPECT_NEAR(std::abs(v[9].position.y - v[8].position.y), newest, 1e-4f);
    EXPECT_LT(oldest, newest);
    EXPECT_LE(newest, 0.5f + 1e-5f);
    EXPECT_LT(v[0].color.a, v[9].color.a);
}

TEST(ViewTest, WorldPointsLandOnTheScreenAsTheGameSeesThem) {
    // A camera at the origin looking along +z, screen 1000 x 500.
    ViewPose v;
    v.position = Vec3(0);
    v.rotation = Identity();
    const Vec2 size(1000, 500);
    const Vec3 centre = WorldToScreenPoint(v, size, Vec3(0, 0, 10));
    EXPECT_NEAR(centre.x, 500, 1e-3f);
    EXPECT_NEAR(centre.y, 250, 1e-3f);
    EXPECT_NEAR(centre.z, 10, 1e-4f);
    // +x is right and +y is up, with the origin at the bottom-left.
    EXPECT_GT(WorldToScreenPoint(v, size, Vec3(1, 0, 10)).x, 500);
    EXPECT_GT(WorldToScreenPoint(v, size, Vec3(0, 1, 10)).y, 250);
    EXPECT_LT(WorldToScreenPoint(v, size, Vec3(0, 0, -1)).z, 0);
    // The top edge of the field of view is the top of the screen.
    const float edge = 10 * std::tan(glm::radians(v.fieldOfView / 2));
    EXPECT_NEAR(WorldToScreenPoint(v, size, Vec3(0, edge, 10)).y, 500, 1e-2f);
}

TEST(ViewTest, GpuMatricesAgreeWithScreenProjectionForATurnedCamera) {
    ViewPose v;
    v.position = Vec3(3, 12, -9);
    v.rotation = Euler(50, 30, 0);
    const Vec2 size(540, 960);
    const Mat4 vp = ProjectionMatrix(v, size.x / size.y) * ViewMatrix(v);
    for (Vec3 p : {Vec3(0, 0, 0), Vec3(4, 1, 2), Vec3(-2, 0, 5), Vec3(6, 3, -1)}) {
        const Vec4 clip = vp * Vec4(p, 1);
        ASSERT_GT(clip.w, 0);
        const Vec2 gl = (Vec2(clip) / clip.w * 0.5f + 0.5f) * size;
        const Vec3 s = WorldToScreenPoint(v, size, p);
        EXPECT_NEAR(gl.x, s.x, 0.05f);
        EXPECT_NEAR(gl.y, s.y, 0.05f);
        // In front of the camera the GL depth lies inside the clip volume.
        EXPECT_LT(std::abs(clip.z / clip.w), 1);
        // And the direction through that screen point leads back to the world point.
        const Vec3 d = ScreenPointToDirection(v, size, Vec2(s));
        EXPECT_GT(glm::dot(d, glm::normalize(p - v.position)), 0.99999f);
    }
}

struct Recorder : DebugWriter {
    std::vector<std::string> lines;
    std::vector<std::string> folded;
    void Line(std::string_view t) override { lines.emplace_back(t); }
    bool BeginSection(std::string_view name) override {
        std::string line = "[";
        line.append(name).append("]");
        lines.push_back(std::move(line));
        return std::find(folded.begin(), folded.end(), name) == folded.end();
    }
};

TEST_F(RenderersTest, DebugPanelWritesSectionsInOrderUntilRemovedOrOwnerGone) {
    auto& panel = world.System<DebugPanel>();
    EXPECT_FALSE(panel.visible());
    auto& owner = world.CreateObject("Ledger");
    int coins = 7;
    panel.AddSection("Gate", [](DebugWriter& w) { w.Text("playing %s", "yes"); });
    const auto h = panel.AddSection(
        "Ledger", [&](DebugWriter& w) { w.Text("Coin %d", coins); }, &owner);
    Recorder r;
    panel.Write(r);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"[Gate]", "playing yes", "[Ledger]", "Coin 7"}));
    // A folded section is not asked for lines.
    r = Recorder{};
    r.folded = {"Gate"};
    panel.Write(r);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"[Gate]", "[Ledger]", "Coin 7"}));
    // Once its owner is removed the section is gone, even without RemoveSection.
    world.Destroy(&owner);
    Frames(1);
    r = Recorder{};
    panel.Write(r);
    EXPECT_EQ(r.lines, (std::vector<std::string>{"[Gate]", "playing yes"}));
    panel.RemoveSection(h);
    EXPECT_EQ(panel.sectionCount(), 1u);
    panel.Toggle();
    EXPECT_TRUE(panel.visible());
    panel.Hide();
    EXPECT_FALSE(panel.visible());
}

}  // namespace
}  // namespace tw::test
