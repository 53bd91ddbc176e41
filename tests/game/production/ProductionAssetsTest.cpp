// The game's production level data: the machine templates a scene instances are complete
// machines, and the production models stand where the buildings expect them.
#include <gtest/gtest.h>

#include <string>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"
#include "game/production/MachineController.h"
#include "game/production/ProductMachineController.h"
#include "game/production/SourceArea.h"
#include "game/production/WorkerTrigger.h"
#include "game/world/UnlockableController.h"
#include "platform/core/Layers.h"
#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Loads the game's own assets rather than the test assets and checks that the production data fits
// together. Two of the tests only instantiate templates and inspect their components. A third
// builds a small level and plays the chain from wood to a carried coffin, and the last reads mesh
// bounds without spawning anything. The playing test must call MakeLevel first, because the shared
// ledger and worker pointers are null until then; afterwards it moves the worker with WalkTo and
// lets frames run so the machines can react.
class ProductionAssetsTest : public SceneFixture {
protected:
    ProductionAssetsTest() : SceneFixture(GameAssetRoot()) {}

    GameObject& Spawn(const std::string& path) {
        auto t = world.assets().LoadTemplate(path);
        EXPECT_TRUE(t.ok()) << t.error();
        return world.Instantiate(*t.value());
    }

    /// The game record, the HUD-less level and a worker standing far off, as in a scene.
    void MakeLevel() {
        GameObject& gameData = world.CreateObject("GameData");
        auto& gdc = gameData.AddComponent<GameDataController>();
        // Only the four materials that the sawmill and the coffin workshop handle are registered,
        // and they are in place before LoadGame runs.
        for (const char* m :
             {"materials/Wood", "materials/Lumber", "materials/Corpse", "materials/Coffin"})
            gdc.materials.push_back(world.assets().Load<RawMaterial>(m).value());
        gdc.LoadGame();
        // Points into the controller itself, not at a copy, so later reads see each change the
        // machines make.
        ledger = &gdc.GameData;
        GameObject& w = world.CreateObject("Worker");
        w.tag = "Player";
        w.SetLayer(NameToLayer("Player"));
        // With the buildings at x = -10 and x = 10, the worker starts about 41 units from either
        // (the root of 10² + 40²), so nothing is fed before the first WalkTo.
        w.SetLocalPosition(Vec3(0, 0, -40));
        auto& body = w.AddComponent<Rigidbody>();
        // Without gravity and kinematic, the body stays where WalkTo puts it while the simulation
        // steps.
        body.useGravity = false;
        body.isKinematic = true;
        w.AddComponent<CapsuleCollider>().SetCenter(Vec3(0, 1, 0));
        world.CreateObject("StackArea", &w);
        worker = &w.AddComponent<PlayerController>();
        worker->stackArea = Ref<GameObject>(w.Find("StackArea"));
        world.CreateObject("Level").AddComponent<LevelController>();
        // The level's first frame opens the play gate, so it has to pass before a test acts.
        Frames(1);
    }
    // Teleports the worker instead of walking it. SyncTransforms passes the new position to
    // physics at once, but the areas respond only in the frames that follow, so a Step has to come
    // after each call.
    void WalkTo(GameObject& place) {
        worker->gameObject().SetPosition(place.position());
        world.System<Physics>().SyncTransforms();
    }

    Models::GameData* ledger = nullptr;
    PlayerController* worker = nullptr;
};

TEST_F(ProductionAssetsTest, ConverterTemplatesAreBuildingsWithSignDropAreaAndPile) {
    struct Case {
        const char* path;
        MaterialType source;
        MaterialType product;
        // Selects the expected shape: a timed machine has a duration above zero, a pile and a
        // spawn point, while an instant one has no duration and no pile.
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
        // Comparing the two booleans checks both directions: a sawmill given a duration fails just
        // as a stonemason without one does.
        EXPECT_EQ(m->productionDurationPerItem > 0, c.timed);
        ASSERT_TRUE(m->sourceImage && m->productImage && m->sourceCountText && m->productCountText);
        EXPECT_EQ(m->sourceImage->sprite, m->source->icon);
        // The equality above would also hold if both the sprite and the icon were null, so a real
        // sprite is required as well.
        EXPECT_NE(m->sourceImage->sprite, nullptr);
        EXPECT_NE(m->materialFlowUi, nullptr);
        auto areas = obj.GetComponentsInChildren<SourceArea>(true);
        ASSERT_EQ(areas.size(), 1u);
        // The drop area must refer to the machine of this very instance, since that is the one it
        // feeds.
        EXPECT_EQ(areas[0]->machineController.get(), m);
        // A timed machine's items go onto its pile; an instant one credits the ledger and
        // has none, so its lumber never piles up at the next start.
        ASSERT_EQ(static_cast<bool>(m->produceController), c.timed);
        if (c.timed) {
            EXPECT_TRUE(m->produceController->gameObject().IsChildOf(obj));
            EXPECT_NE(m->spawnPoint, nullptr);
        }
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
    // The playing test below depends on this flag, as it expects the finished coffin in the
    // worker's stack.
    EXPECT_TRUE(m->handToStack) << "coffins are carried to the graves";
    int bound = 0;
    // Adds up the listeners stored in the template over the building's triggers; an area that lost
    // its binding would leave the sum short of 2.
    for (WorkerTrigger* t : obj.GetComponentsInChildren<WorkerTrigger>(true))
        bound += static_cast<int>(t->OnWorkerStay.persistentCount());
    EXPECT_EQ(bound, 2) << "the drop area feeds the machine, the pick area empties it";

    GameObject& boat = Spawn("templates/production/CorpseBoat");
    auto* corpse = boat.GetComponentInChildren<MaterialController>();
    ASSERT_NE(corpse, nullptr);
    EXPECT_EQ(corpse->material->type, MaterialType::Corpse);
}

TEST_F(ProductionAssetsTest, WorkerFeedsTheBoughtSawmillAndWorkshopAndCarriesACoffinAway) {
    MakeLevel();
    GameObject& saw = Spawn("templates/production/Sawmill");
    saw.SetPosition(Vec3(-10, 0, 0));
    GameObject& shop = Spawn("templates/production/CoffinWorkshop");
    shop.SetPosition(Vec3(10, 0, 0));
    saw.GetComponent<UnlockableController>()->unlockKey = "Building_0";
    shop.GetComponent<UnlockableController>()->unlockKey = "Building_1";
    // Opening the workshop is also what hands out its two default corpses, which are counted
    // further down.
    saw.GetComponent<UnlockableController>()->Unlock(false);
    shop.GetComponent<UnlockableController>()->Unlock(false);
    ledger->SetMaterial(MaterialType::Wood, 2);

    // Wood becomes lumber one for one, at once; the workshop's two default corpses lie in
    // its pile.
    WalkTo(*saw.Find("Open/DropArea"));
    Step(1.0);
    EXPECT_EQ(ledger->GetMaterialCount(MaterialType::Wood), 0);
    EXPECT_EQ(ledger->GetMaterialCount(MaterialType::Lumber), 2);
    EXPECT_EQ(ledger->GetMaterialCount(MaterialType::Corpse), 2);

    // Walking through the drop area feeds the workshop; its product waits at the pick area
    // and goes onto the worker's back there.
    WalkTo(*shop.Find("Open/DropArea"));
    // At one unit every 0.1 s, two boards and two corpses would take about 0.4 s.
    Step(0.5);
    WalkTo(*shop.Find("Open/PickArea"));
    Step(2.0 + 3.5);
    // Two corpses are on hand, but the two boards are enough for one coffin only.
    ASSERT_EQ(worker->stackedObjects.size(), 1u);
    EXPECT_EQ(worker->stackedObjects[0]->material->type, MaterialType::Coffin);
    // A carried coffin already counts in the ledger; it is not credited later on delivery.
    EXPECT_EQ(ledger->GetMaterialCount(MaterialType::Coffin), 1);
    EXPECT_EQ(ledger->GetMaterialCount(MaterialType::Lumber), 0);
}

TEST_F(ProductionAssetsTest, ProductionModelsStandOnTheGroundAroundTheirPivot) {
    const auto& lib = MeshLibrary::Instance();
    for (const char* name : {"sawmill", "stonemason", "coffin_workshop", "output_pile",
                             "corpse_pile", "shrouded_corpse"}) {
        SCOPED_TRACE(name);
        // Index 0 is a valid mesh; a negative result means the name was not found.
        const int i = lib.Find(name);
        ASSERT_GE(i, 0);
        const MeshData& m = lib.Get(i);
        EXPECT_NEAR(m.boundsMin.y, 0, 1e-3f);
        // The pivot must lie strictly inside the footprint, though not at its centre: an x range
        // of -0.5 to 3 passes, 0 to 3 does not.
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
    // The length along x may fall short of the width along z by less than 1: 3 by 3.5 passes (3 >
    // 2.5), 2 by 3.5 fails.
    EXPECT_GT(boat.boundsMax.x - boat.boundsMin.x, boat.boundsMax.z - boat.boundsMin.z - 1.0f);
}

}  // namespace
}  // namespace tw::test
