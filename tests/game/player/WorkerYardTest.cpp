// The playable yard driven by its autoplay script, as the headless runner drives it: walking
// into the trees mines them, markers credit the wood, the HUD counts it, the wood's group
// fires once all three trees are down; then the stone, and the climb over the low wall. Also
// the level data the worker rejects.
#include <gtest/gtest.h>

#include "game/resources/ObjectController.h"
#include "game/resources/OreGroupController.h"
#include "platform/input/InputScriptPlayer.h"
#include "platform/physics/Physics.h"
#include "platform/ui/Text.h"
#include "tests/game/player/WorkerFixture.h"

namespace tw::test {
namespace {

class WorkerYardTest : public SceneFixture {
protected:
    WorkerYardTest() : SceneFixture(GameAssetRoot()) {}
    void SetUp() override {
        Status s = world.LoadSceneNow("WorkerYard");
        ASSERT_TRUE(s.ok()) << s.error();
        auto script = InputScript::Load(GameAssetRoot() / "input/worker-yard.txt");
        ASSERT_TRUE(script.ok()) << script.error();
        world.System<InputScriptPlayer>().SetScript(std::move(script).value());
        worker = PlayerController::instance.get();
        ASSERT_NE(worker, nullptr);
    }
    int32_t Count(MaterialType t) {
        return GameDataController::Instance->GameData.GetMaterialCount(t);
    }
    const std::string& Hud(const char* counter) {
        return world.Find("/Hud/Counters")->Find(counter)->GetComponent<Text>()->text;
    }
    PlayerController* worker = nullptr;
};

TEST_F(WorkerYardTest, AutoplayFellsTheWoodBreaksTheStoneAndClimbsTheWall) {
    GameObject& woods = *world.Find("/Woods");
    auto* group = woods.GetComponent<OreGroupController>();
    auto* allDown = woods.Find("AllDown")->GetComponent<ObjectController>();
    GameObject& hint = *woods.Find("Marker");
    ASSERT_EQ(group->allOreCount, 3);

    // The first tree is reached within two seconds; the axe comes out and the hint hides.
    // Mining pauses for half a second after each hit (the node is not offered again sooner),
    // so it is looked for over the whole stretch.
    bool mined = false;
    for (int f = 0; f < 120; ++f) {
        Frames(1);
        mined |= worker->mining;
    }
    EXPECT_TRUE(mined);
    EXPECT_TRUE(worker->axeTool->activeSelf());
    EXPECT_FALSE(hint.activeSelf());
    EXPECT_TRUE(world.Find("/BoardPile")->GetComponent<ObjectController>()->picked)
        << "the opening tap picked the board pile";

    // Each accepted hit's marker credits one wood and the HUD shows the count.
    Step(4.0);
    EXPECT_GT(Count(MaterialType::Wood), 2);
    EXPECT_EQ(Hud("WoodText"), std::to_string(Count(MaterialType::Wood)));
    EXPECT_FALSE(allDown->picked);

    // All three trees down: the group's event has fired, and only then.
    bool climbed = false;
    for (int f = 0; f < 12 * 60 && !group->completed(); ++f)
        Frames(1);
    ASSERT_TRUE(group->completed());
    EXPECT_TRUE(allDown->picked);
    Step(1.0);  // the last markers rise, then credit
    EXPECT_EQ(Count(MaterialType::Wood), 21);

    while (world.frameCount() < 3600) {
        Frames(1);
        climbed |= worker->climbing && worker->transform().position().y > 2;
    }
    EXPECT_EQ(Count(MaterialType::Stone), 7);
    EXPECT_EQ(Hud("StoneText"), "7");
    EXPECT_EQ(Hud("WoodText"), "21");
    EXPECT_TRUE(climbed) << "over the low wall";
    EXPECT_FALSE(worker->pressed);
}

// Wherever the worker starts mining, left standing there with no finger on the screen, its
// swing takes units from the node it started at; and once it walks out of the wood the
// wood's hint is back.
TEST_F(WorkerYardTest, MiningStartedAnywhereTakesUnitsAndLeavingTheWoodShowsTheHint) {
    world.System<InputScriptPlayer>().SetScript(InputScript{});
    struct Case {
        const char* what;
        const char* node;  // path from the scene's roots
        Vec3 from;         // the worker's feet, relative to the node
        float yaw;         // the worker's facing, degrees
    };
    const Case cases[] = {
        {"tree at the far edge of the cast", "/Woods/Tree1", Vec3(0, 0, -5.9f), 0},
        {"tree ahead and off to the side", "/Woods/Tree1", Vec3(-2.8f, 0, -3.5f), 0},
        {"tree just behind", "/Woods/Tree1", Vec3(0, 0, -2.5f), 180},
        {"stone at the far edge of the cast", "/Stone", Vec3(0, 0, -6.1f), 0},
        {"stone from the east", "/Stone", Vec3(4, 0, 0), -90},
    };
    Frames(1);
    Step(0.6);  // nodes count their last hit from time 0
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameObject* node = nullptr;
        if (std::string_view(c.node).starts_with("/Woods/"))
            node = world.Find("/Woods")->Find(std::string_view(c.node).substr(7));
        else
            node = world.Find(c.node);
        ASSERT_NE(node, nullptr);
        OreController& ore = *node->GetComponent<OreController>();
        const int32_t before = ore.currentCapacity;
        worker->transform().SetPosition(node->position() + c.from);
        worker->transform().SetEulerAngles(Vec3(0, c.yaw, 0));
        world.System<Physics>().SyncTransforms();
        int f = 0;
        while (!worker->mining && f++ < 60)
            Frames(1);
        ASSERT_TRUE(worker->mining) << "mining starts here";
        const bool inWood = std::string_view(c.node).starts_with("/Woods/");
        GameObject& hint = *world.Find("/Woods")->Find("Marker");
        if (inWood) {
            EXPECT_FALSE(hint.activeSelf());
        }
        Step(2.0);
        EXPECT_LT(ore.currentCapacity, before) << "the swings reach the node";

        // Out of the wood and out of reach of every node.
        worker->transform().SetPosition(Vec3(-15, 0, -15));
        world.System<Physics>().SyncTransforms();
        Step(0.2);
        EXPECT_TRUE(hint.activeSelf()) << "the hint is back";
        Step(5);  // the node regrows, the tool is put away
    }
}

TEST(WorkerLevelDataTest, UnknownClimbLayerIsNamed) {
    TempFolder data;
    WorldSettings settings;
    settings.assetRoot = TestAssetRoot();
    settings.dataRoot = data.path();
    World world(settings);
    Status s = world.LoadSceneNow("WorkerBadLayer");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().find("WorkerBadLayer.json: /Worker: PlayerController.climbLayer"),
              std::string::npos)
        << s.error();
    EXPECT_NE(s.error().find("unknown layer \"Lava\""), std::string::npos) << s.error();
}

}  // namespace
}  // namespace tw::test
