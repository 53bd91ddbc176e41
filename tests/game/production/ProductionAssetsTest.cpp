// The game's production level data: the machine templates a scene instances are complete
// machines, and the production models stand where the buildings expect them.
#include <gtest/gtest.h>

#include <string>

#include "game/production/MachineController.h"
#include "game/production/ProductMachineController.h"
#include "game/production/SourceArea.h"
#include "game/production/WorkerTrigger.h"
#include "game/world/UnlockableController.h"
#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/MeshRenderer.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

class ProductionAssetsTest : public SceneFixture {
protected:
    ProductionAssetsTest() : SceneFixture(GameAssetRoot()) {}

    GameObject& Spawn(const std::string& path) {
        auto t = world.assets().LoadTemplate(path);
        EXPECT_TRUE(t.ok()) << t.error();
        return world.Instantiate(*t.value());
    }
};

TEST_F(ProductionAssetsTest, ConverterTemplatesAreBuildingsWithSignDropAreaAndPile) {
    struct Case {
        const char* path;
        MaterialType source;
        MaterialType product;
        bool timed;
    };
    for (const Case c :
         {Case{"templates/production/Sawmill", MaterialType::Wood, MaterialType::Lumber, false},
          Case{"templates/production/Stonemason", MaterialType::Stone, MaterialType::TombStone,
               true}}) {
        SCOPED_TRACE(c.path);
        GameObject& obj = Spawn(c.path);
        auto* m = obj.GetComponent<MachineController>();
        ASSERT_NE(m, nullptr);
        auto* unlockable = obj.GetComponent<UnlockableController>();
        ASSERT_NE(unlockable, nullptr) << "bought like any building";
        EXPECT_EQ(unlockable->unlockType, UnlockableController::UnlockType::Building);
        ASSERT_TRUE(m->source && m->product);
        EXPECT_EQ(m->source->type, c.source);
        EXPECT_EQ(m->product->type, c.product);
        EXPECT_EQ(m->productionDurationPerItem > 0, c.timed);
        ASSERT_TRUE(m->sourceImage && m->productImage && m->sourceCountText && m->productCountText);
        EXPECT_EQ(m->sourceImage->sprite, m->source->icon);
        EXPECT_NE(m->sourceImage->sprite, nullptr);
        ASSERT_TRUE(m->produceController && m->spawnPoint && m->materialFlowUi);
        auto areas = obj.GetComponentsInChildren<SourceArea>(true);
        ASSERT_EQ(areas.size(), 1u);
        EXPECT_EQ(areas[0]->machineController.get(), m);
        EXPECT_TRUE(m->produceController->gameObject().IsChildOf(obj));
    }
}

TEST_F(ProductionAssetsTest, CoffinWorkshopIsAProductMachineWithBoatsAndBoundAreas) {
    GameObject& obj = Spawn("templates/production/CoffinWorkshop");
    auto* m = obj.GetComponentInChildren<ProductMachineController>(true);
    ASSERT_NE(m, nullptr);
    ASSERT_TRUE(m->getMaterial);
    EXPECT_EQ(m->getMaterial->type, MaterialType::Coffin);
    ASSERT_EQ(m->needMaterials.size(), 2u);
    EXPECT_EQ(m->needMaterials[0].type->type, MaterialType::Lumber);
    EXPECT_EQ(m->needMaterials[1].type->type, MaterialType::Corpse);
    for (const auto& need : m->needMaterials) {
        EXPECT_GT(need.needCount, 0);
        EXPECT_TRUE(need.materialText && need.materialFill && need.getIconScreen);
    }
    EXPECT_TRUE(m->canGenerateBoat && m->boatInstance && m->boatSpawnPoint && m->corpseStackArea);
    EXPECT_GT(m->boatSpawnTimeStep, 3.51f) << "one corpse in the air at a time";
    EXPECT_TRUE(m->pickArea && m->spawnPoint1 && m->ProgressUI && m->productText && m->productFill);
    EXPECT_TRUE(m->handToStack) << "coffins are carried to the graves";
    int bound = 0;
    for (WorkerTrigger* t : obj.GetComponentsInChildren<WorkerTrigger>(true))
        bound += static_cast<int>(t->OnWorkerStay.persistentCount());
    EXPECT_EQ(bound, 2) << "the drop area feeds the machine, the pick area empties it";

    GameObject& boat = Spawn("templates/production/CorpseBoat");
    auto* corpse = boat.GetComponentInChildren<MaterialController>();
    ASSERT_NE(corpse, nullptr);
    EXPECT_EQ(corpse->material->type, MaterialType::Corpse);
}

TEST_F(ProductionAssetsTest, ProductionModelsStandOnTheGroundAroundTheirPivot) {
    const auto& lib = MeshLibrary::Instance();
    for (const char* name : {"sawmill", "stonemason", "coffin_workshop", "output_pile",
                             "corpse_pile", "shrouded_corpse"}) {
        SCOPED_TRACE(name);
        const int i = lib.Find(name);
        ASSERT_GE(i, 0);
        const MeshData& m = lib.Get(i);
        EXPECT_NEAR(m.boundsMin.y, 0, 1e-3f);
        EXPECT_LT(m.boundsMin.x, 0);
        EXPECT_GT(m.boundsMax.x, 0);
        EXPECT_LT(m.boundsMin.z, 0);
        EXPECT_GT(m.boundsMax.z, 0);
    }
    // The machines' signs stand high enough to be read over the worker (about 1.9 tall).
    for (const char* name : {"sawmill", "stonemason", "coffin_workshop"})
        EXPECT_GT(lib.Get(lib.Find(name)).boundsMax.y, 3.0f) << name;
    // The boat floats: its foam sits just under the waterline, the hull above it.
    const MeshData& boat = lib.Get(lib.Find("corpse_boat"));
    EXPECT_NEAR(boat.boundsMin.y, -0.05f, 1e-3f);
    EXPECT_GT(boat.boundsMax.x - boat.boundsMin.x, boat.boundsMax.z - boat.boundsMin.z - 1.0f);
}

}  // namespace
}  // namespace tw::test
