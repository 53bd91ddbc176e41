// The game's own level data for resources: every material's item template names the
// material back, and the node templates are complete nodes that a worker can empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/flow/GameDataController.h"
#include "game/graves/OnePointController.h"
#include "game/resources/MaterialController.h"
#include "game/resources/OreController.h"
#include "platform/core/Layers.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/physics/Collider.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Loads the shipped asset files through the world, instantiates what they hold and checks the
// resulting components, so a broken data file shows up here and not in play. The fixture roots the
// scene at the game's own asset folder, which all three tests need. The first two tests inspect
// materials and node templates as they stand after spawning; the third loads a scene, mines each
// node until it is empty and reads the credit back from the game data. A new material or node has
// to be entered in the expected counts and tables by hand.
class ResourceAssetsTest : public SceneFixture {
protected:
    ResourceAssetsTest() : SceneFixture(GameAssetRoot()) {}

    // EXPECT is used since the fatal ASSERT macros return without a value and so do not compile in
    // a function that returns a reference.
    const Template& LoadTemplate(const std::string& path) {
        auto t = world.assets().LoadTemplate(path);
        EXPECT_TRUE(t.ok()) << t.error();
        return *t.value();
    }
};

TEST_F(ResourceAssetsTest, EveryMaterialSpawnsAnItemThatNamesItBack) {
    int seen = 0;
    for (const auto& entry : std::filesystem::directory_iterator(GameAssetRoot() / "materials")) {
        const std::string path = "materials/" + entry.path().stem().string();
        SCOPED_TRACE(path);
        auto material = world.assets().Load<RawMaterial>(path);
        ASSERT_TRUE(material.ok()) << material.error();
        const RawMaterial* def = material.value();
        ASSERT_NE(def->spawnPrefab, nullptr) << "no item template";
        GameObject& item = world.Instantiate(*def->spawnPrefab);
        auto* mc = item.GetComponent<MaterialController>();
        ASSERT_NE(mc, nullptr);
        EXPECT_EQ(mc->material, def) << "the same shared definition, not a copy";
        EXPECT_NE(item.GetComponentInChildren<MeshRenderer>(), nullptr);
        ++seen;
    }
    // The count also catches an empty folder, where the loop would otherwise pass without checking
    // a thing.
    EXPECT_EQ(seen, 9) << "one per material kind";
}

TEST_F(ResourceAssetsTest, NodeTemplatesAreCompleteNodes) {
    struct Case {
        const char* path;
        OreController::ToolType tool;
        MaterialType yields;
    };
    const Case cases[] = {
        {"templates/nodes/WoodNode", OreController::ToolType::Axe, MaterialType::Wood},
        {"templates/nodes/StoneNode", OreController::ToolType::Pickaxe, MaterialType::Stone},
        {"templates/nodes/MarbleNode", OreController::ToolType::Hammer, MaterialType::Marble},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        GameObject& node = world.Instantiate(LoadTemplate(c.path), Vec3(0), Identity());
        auto* ore = node.GetComponent<OreController>();
        ASSERT_NE(ore, nullptr);
        EXPECT_EQ(node.layer, NameToLayer("Mine"));
        EXPECT_EQ(ore->toolType, c.tool);
        ASSERT_NE(ore->rawMaterial, nullptr);
        EXPECT_EQ(ore->rawMaterial->type, c.yields);
        // One trigger among several colliders is enough, so a solid obstacle collider beside it
        // does not matter.
        bool trigger = false;
        for (const auto& comp : node.components())
            if (auto* col = dynamic_cast<Collider*>(comp.get()))
                trigger |= col->isTrigger;
        EXPECT_TRUE(trigger) << "the volume the tool's hit touches";
        ASSERT_TRUE(ore->obstacleCollider);
        const auto n = static_cast<int32_t>(ore->modelStates.size());
        ASSERT_GE(n, 2);
        // The division must leave no remainder: a capacity of 6 with 3 states passes, 6 with 4
        // leaves 2 and fails.
        EXPECT_EQ(ore->capacity % n, 0) << "else a depleted node never becomes mineable";
        for (int32_t i = 0; i < n; ++i)
            EXPECT_EQ(ore->modelStates[i]->activeSelf(), i == 0);
        ASSERT_NE(ore->onePointPref, nullptr);
        GameObject& marker = world.Instantiate(*ore->onePointPref);
        auto* point = marker.GetComponent<OnePointController>();
        ASSERT_NE(point, nullptr);
        EXPECT_FALSE(point->MovingToUI) << "ore markers rise and credit";
        EXPECT_TRUE(point->text && point->image);
        world.Destroy(&marker);
        EXPECT_TRUE(ore->hitFeedbacks);
    }
    GameObject& flying = world.Instantiate(LoadTemplate("templates/markers/OnePointFlying"));
    EXPECT_TRUE(flying.GetComponent<OnePointController>()->MovingToUI);
}

TEST_F(ResourceAssetsTest, MiningEachNodeTemplateEmptyCreditsItsMaterial) {
    ASSERT_TRUE(world.LoadSceneNow("FallingCrate").ok()) << world.sceneLoadError();
    Frames(1);
    const char* nodes[] = {"templates/nodes/WoodNode", "templates/nodes/StoneNode",
                           "templates/nodes/MarbleNode"};
    float x = 10;
    for (const char* path : nodes) {
        GameObject& node = world.Instantiate(LoadTemplate(path), Vec3(x, 0, 10), Identity());
        x += 5;
        auto& ore = *node.GetComponent<OreController>();
        int hits = 0;
        // The first hit is made whatever _canMine says, and the limit of 20 ends the loop for a
        // node that never empties, which then fails the check for 7 hits.
        while ((ore._canMine() || hits == 0) && hits < 20) {
            ore.MineOneMaterial();
            ++hits;
            Step(0.6);
        }
        EXPECT_EQ(hits, 7) << path;
        EXPECT_FALSE(ore.obstacleCollider->enabled()) << path;
        // The credit comes from the markers that rise after a hit, so the last one needs time
        // before the count is read. Each node yields a different material, so earlier nodes add
        // nothing to this count.
        Step(1.0);
        EXPECT_EQ(GameDataController::Instance->GameData.GetMaterialCount(ore.rawMaterial->type), 7)
            << path;
    }
}

}  // namespace
}  // namespace tw::test
