// Closing the game in the middle of the production loop and starting it again: what the
// worker paid for, put into a machine or was given is neither lost nor handed out twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/production/MachineFile.h"
#include "game/state/SaveFormat.h"
#include "game/world/UnlockableController.h"
#include "platform/scene/Assets.h"
#include "tests/game/production/ProductionFixture.h"

namespace tw::test {
namespace {

class RestartTest : public ProductionFixture {
protected:
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(data.path() / name.substr(1), std::ios::binary) << text;
    }
    /// The game is closed, `name` is replaced by `text` behind its back, and it starts again.
    void RestartWith(const std::string& name, const std::string& text) {
        w->System<Storage>().Flush();
        w.reset();
        Write(name, text);
        Open();
    }
    /// The game is killed: what it asked to save so far is on the disk, nothing more.
    void Kill() {
        w->System<Storage>().Flush();
        w->System<Storage>().saving = false;
        w.reset();
        Open();
    }
    std::string Read(const std::string& name) {
        w->System<Storage>().Flush();
        std::ifstream in(data.path() / name.substr(1), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

TEST_F(RestartTest, ConverterProductionsPaidForAndNotLandedResumeAtTheNextStart) {
    MachineController& mason = Converter("Mason");
    Set(MaterialType::Stone, 10);
    const Vec3 at = mason.gameObject().position();
    for (int i = 0; i < 3; ++i)
        mason.StartProduction(at);
    Step(0.5);
    ASSERT_EQ(mason.itemsInFlight(), 1);
    ASSERT_EQ(mason.inProgressProducts, 2);
    ASSERT_EQ(Count(MaterialType::Stone), 7);

    Restart();
    MachineController& again = Converter("Mason");
    EXPECT_EQ(Count(MaterialType::Stone), 7) << "the payment was saved";
    EXPECT_EQ(Count(MaterialType::TombStone), 0);
    EXPECT_EQ(again.pendingProductions(), 3) << "queued and in flight, all three";
    Step(3.5);
    EXPECT_EQ(Count(MaterialType::TombStone), 3);
    EXPECT_EQ(again.produceController->productCount(), 3);

    // Once everything has landed nothing more comes back.
    Restart();
    EXPECT_EQ(Converter("Mason").inProgressProducts, 0);
    EXPECT_EQ(Converter("Mason").produceController->productCount(), 3) << "rebuilt from the ledger";
    EXPECT_EQ(Count(MaterialType::TombStone), 3);
}

TEST_F(RestartTest, ProductMachineStockAndWaitingProductsSurviveARestart) {
    ProductMachineController& m = Workshop();
    Set(MaterialType::Lumber, 5);
    Set(MaterialType::Corpse, 1);
    m.CheckMaterials();
    Step(0.65 + 1.6 + 2.3);
    ASSERT_EQ(m.spawnedObjects.size(), 1u);
    ASSERT_EQ(m.needMaterials[0].tempCapacity, 3);

    Restart();
    ProductMachineController& again = Workshop();
    EXPECT_EQ(Count(MaterialType::Lumber), 0) << "the boards went into the machine";
    EXPECT_EQ(again.needMaterials[0].tempCapacity, 3) << "and are still in it";
    EXPECT_EQ(again.needMaterials[1].tempCapacity, 0);
    EXPECT_EQ(Label("/Workshop/Panel/LumberText"), "3/10");
    ASSERT_EQ(again.spawnedObjects.size(), 1u) << "the coffin made before closing waits";
    again.StartGetProducts();
    Step(0.5);
    EXPECT_EQ(Count(MaterialType::Coffin), 1);

    // Picked and credited: it does not come back a second time.
    Restart();
    EXPECT_TRUE(Workshop().spawnedObjects.empty());
    EXPECT_EQ(Count(MaterialType::Coffin), 1);
}

// The default items are a gift of a machine's first opening: a machine file found damaged
// later (set aside, the machine starting without it) does not hand them out again, nor does
// the start after that.
TEST_F(RestartTest, ADamagedMachineFileNeverHandsOutTheDefaultItemsAgain) {
    Obj("/Chapel").SetActive(true);  // two corpses by default
    ASSERT_EQ(Count(MaterialType::Corpse), 2);
    auto& kiln = *Converter("Kiln").GetComponent<UnlockableController>();
    kiln.Unlock(false);  // three tombstones by default
    ASSERT_EQ(Count(MaterialType::TombStone), 3);
    Set(MaterialType::Corpse, 0);  // both used, all three delivered
    Set(MaterialType::TombStone, 0);
    GameDataController::Instance->SaveGame();

    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE("start " + std::to_string(start + 2));
        w->System<Storage>().Flush();
        w.reset();
        if (start == 0) {
            Write("/Chapel.MachineStock.save", "{\"version\": 1, \"waiting\"");
            Write("/Kiln_0.MachineQueue.save", "{\"pending\": -1}");
        }
        testing::internal::CaptureStderr();
        Open();
        // As the tile registry does at start-up: the kiln is restored bought.
        Converter("Kiln").GetComponent<UnlockableController>()->SetUnlock();
        ASSERT_TRUE(Converter("Kiln").opened());
        Obj("/Chapel").SetActive(true);
        const std::string log = testing::internal::GetCapturedStderr();
        if (start == 0) {
            EXPECT_NE(log.find("Chapel.MachineStock.save: "), std::string::npos) << log;
            EXPECT_NE(log.find(Converter("Kiln").QueueFileName() + ": "), std::string::npos) << log;
        }
        EXPECT_EQ(Count(MaterialType::Corpse), 0) << log;
        EXPECT_EQ(
            Obj("/Chapel").GetComponent<ProductMachineController>()->corpseStackArea->childCount(),
            0u);
        EXPECT_EQ(Count(MaterialType::TombStone), 0);
        EXPECT_EQ(Converter("Kiln").produceController->productCount(), 0);
    }
}

// Every count of the machine files over its edge values: what the machine can hold is taken,
// anything else refuses the file with the field named.
TEST_F(RestartTest, MachineFileCountsOutOfTheMachinesRangeRefuseTheFile) {
    struct Case {
        const char* file;
        std::string text;
        const char* says;  // empty: accepted
        int32_t taken;     // accepted: productions to come or made, or the Workshop's boards
    };
    const std::string queue = "{\"version\": 1, \"pending\": ";
    const std::string stock =
        "{\"version\": 1, \"defaultsGiven\": 1, \"waiting\": 0, \"stock\": [8, ";
    const char* whole = "expected a whole number from 0";
    const char* wholes = "expected whole numbers from 0";
    const Case cases[] = {
        {"/Mason.MachineQueue.save", queue + "0}", "", 0},
        {"/Mason.MachineQueue.save", queue + "4}", "", 4},
        {"/Mason.MachineQueue.save", queue + "5}",
         "field \"pending\": 5 is beyond the pile's room of 4", 0},
        {"/Mason.MachineQueue.save", queue + "2147483647}", "is beyond the pile's room of 4", 0},
        {"/Mason.MachineQueue.save", queue + "-1}", whole, 0},
        {"/Mason.MachineQueue.save", queue + "-2147483648}", whole, 0},
        {"/Mason.MachineQueue.save", queue + "3e38}", whole, 0},
        {"/Mason.MachineQueue.save", queue + "-3e38}", whole, 0},
        {"/Mason.MachineQueue.save", queue + "NaN}", "not a JSON object", 0},
        {"/Sawmill.MachineQueue.save", queue + "1}",
         "for a machine that makes its products at once", 0},
        {"/Workshop.MachineStock.save", stock + "0]}", "", 0},
        {"/Workshop.MachineStock.save", stock + "10]}", "", 10},
        {"/Workshop.MachineStock.save", stock + "11]}", "11 units of Lumber beyond the limit of 10",
         0},
        {"/Workshop.MachineStock.save", stock + "2147483647]}", "beyond the limit of 10", 0},
        {"/Workshop.MachineStock.save", stock + "-1]}", wholes, 0},
        {"/Workshop.MachineStock.save", stock + "-2147483648]}", wholes, 0},
        {"/Workshop.MachineStock.save", stock + "3e38]}", wholes, 0},
        {"/Workshop.MachineStock.save", stock + "1, 6, 1, 8, 1]}",
         "field \"stock\": 6 numbers for a recipe of 2 lines", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStderr();
        RestartWith(c.file, c.text);
        const std::string log = testing::internal::GetCapturedStderr();
        // Productions still to come, or made and piled since the start; or boards in stock.
        const std::string_view file = c.file;
        int32_t taken = Workshop().needMaterials[0].tempCapacity;
        if (file == "/Mason.MachineQueue.save")
            taken = Converter("Mason").pendingProductions() +
                    Converter("Mason").produceController->productCount();
        else if (file == "/Sawmill.MachineQueue.save")
            taken = Converter("Sawmill").pendingProductions();
        if (*c.says == '\0') {
            EXPECT_EQ(log.find(c.file), std::string::npos) << log;
            EXPECT_EQ(taken, c.taken);
        } else {
            EXPECT_NE(log.find(std::string(c.file) + ": "), std::string::npos) << log;
            EXPECT_NE(log.find(c.says), std::string::npos) << log;
            EXPECT_EQ(taken, 0) << "the machine starts without it";
        }
    }
}

// What the worker carries at quit is on its back at the next start; the ledger counted it
// all along, so the pile it came from does not show it a second time.
TEST_F(RestartTest, TheCarriedStackComesBackAsTheLedgerCountsIt) {
    auto carried = [&] {
        std::vector<MaterialType> kinds;
        for (const auto& m : worker->stackedObjects)
            kinds.push_back(m->material->type);
        return kinds;
    };
    ProductMachineController& m = Workshop();
    m.handToStack = true;
    Set(MaterialType::Lumber, 2);
    Set(MaterialType::Corpse, 1);
    m.CheckMaterials();
    Step(0.3 + 1.6 + 2.3);
    m.StartGetProducts();
    MachineController& mason = Converter("Mason");
    Set(MaterialType::Stone, 2);
    mason.StartProduction(mason.gameObject().position());
    mason.StartProduction(mason.gameObject().position());
    Step(2.5);
    ProduceController& pile = *mason.produceController;
    ASSERT_EQ(pile.productCount(), 2);
    ASSERT_TRUE(worker->StackMaterial(pile.materialControllers.back().get()));
    pile.materialControllers.pop_back();
    Step(0.5);
    const std::vector<MaterialType> both = {MaterialType::Coffin, MaterialType::TombStone};
    ASSERT_EQ(carried(), both);
    ASSERT_EQ(Count(MaterialType::Coffin), 1);
    ASSERT_EQ(Count(MaterialType::TombStone), 2);

    Restart();
    EXPECT_EQ(carried(), both) << "bottom first, as carried";
    EXPECT_EQ(Count(MaterialType::Coffin), 1);
    EXPECT_EQ(Count(MaterialType::TombStone), 2);
    EXPECT_EQ(Converter("Mason").produceController->productCount(), 1)
        << "the other tombstone is on the worker's back";
    for (const auto& item : worker->stackedObjects)
        EXPECT_EQ(item->gameObject().parent(), worker->stackArea.get()) << "on its back";

    // A stack the ledger does not count (its credit never reached the disk) makes nothing.
    Set(MaterialType::Coffin, 0);
    GameDataController::Instance->SaveGame();
    Restart();
    EXPECT_EQ(carried(), std::vector<MaterialType>{MaterialType::TombStone});
    EXPECT_EQ(Read("/WorkerStack.json"), "{\"stack\":[\"TombStone\"]}\n");
}

// A product lands in its column a quarter of productTime before it is finished; a stock
// save in between (here the pick-up's) must count its boards once, as stock or as the
// product waiting, never as both.
TEST_F(RestartTest, AStockSaveWhileAProductLandsCountsItsMaterialsOnce) {
    ProductMachineController& m = Workshop();
    Set(MaterialType::Lumber, 2);
    Set(MaterialType::Corpse, 1);
    m.CheckMaterials();
    Step(0.3 + 1.6);
    ASSERT_EQ(m.productCount, 1);
    auto boardsKept = [&] {
        const std::string text = Read("/Workshop.MachineStock.save");
        auto file = ParseMachineFile(
            std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), {"waiting"});
        EXPECT_TRUE(file.ok()) << text;
        int32_t boards = 0;
        for (size_t i = 0; file && i + 1 < file->stock.size(); i += 2)
            if (file->stock[i] == static_cast<int32_t>(MaterialType::Lumber))
                boards = file->stock[i + 1];
        return file ? boards + 2 * file->Get("waiting") : -1;
    };
    for (double t = 0; t < 2.1; t += 0.1) {  // pickable from 2.2 s
        SCOPED_TRACE("at " + std::to_string(t) + " s of the product");
        m.StartGetProducts();  // nothing is pickable yet: only the stock is saved
        Frames(1);
        EXPECT_EQ(boardsKept(), 2);
        Step(0.1 - 1.0 / 60);
    }
    EXPECT_EQ(m.spawnedObjects.size(), 1u);
}

// A drop moves one unit every 0.1 s while its icons fly, and other saves come in between
// (a boat landing, a pick-up, anything that saves the ledger). A game killed at any frame of
// the drop keeps every board and corpse exactly once: in the ledger or in the machine.
TEST_F(RestartTest, AKillAtAnyFrameOfADropKeepsEachUnitOnce) {
    ProductMachineController& m = Workshop();
    Set(MaterialType::Lumber, 6);
    Set(MaterialType::Corpse, 2);
    GameDataController::Instance->SaveGame();
    // Per material: units in the ledger file plus units in the stock file (none before the
    // machine first saves it).
    auto kept = [&](MaterialType type) {
        const std::string game = Read("/GameData.save");
        auto ledgerFile =
            DecodeGameData(std::span(reinterpret_cast<const uint8_t*>(game.data()), game.size()));
        EXPECT_TRUE(ledgerFile.ok()) << ledgerFile.error();
        if (!ledgerFile)
            return -1;
        int32_t units = ledgerFile.value().GetMaterialCount(type);
        const std::string stock = Read("/Workshop.MachineStock.save");
        if (stock.empty())
            return units;
        auto stockFile = ParseMachineFile(
            std::span(reinterpret_cast<const uint8_t*>(stock.data()), stock.size()), {"waiting"});
        EXPECT_TRUE(stockFile.ok()) << stock;
        if (!stockFile)
            return -1;
        for (size_t i = 0; i + 1 < stockFile->stock.size(); i += 2)
            if (stockFile->stock[i] == static_cast<int32_t>(type))
                units += stockFile->stock[i + 1];
        return units;
    };
    m.CheckMaterials();
    // Six boards, then two corpses, one every 0.1 s; killed with one corpse in the machine.
    for (int frame = 1;; ++frame) {
        SCOPED_TRACE("killed at frame " + std::to_string(frame) + " of the drop");
        // The ledger saved alone (as a payment or a mined unit does), or with the stock (as
        // a pick-up with nothing to pick does).
        if (frame % 2)
            GameDataController::Instance->SaveGame();
        else
            m.StartGetProducts();
        Frames(1);
        EXPECT_EQ(kept(MaterialType::Lumber), 6);
        EXPECT_EQ(kept(MaterialType::Corpse), 2);
        if (frame == 45) {
            ASSERT_EQ(m.needMaterials[0].tempCapacity, 6);
            ASSERT_EQ(m.needMaterials[1].tempCapacity, 1);
            Kill();
            ProductMachineController& again = Workshop();
            EXPECT_EQ(Count(MaterialType::Lumber) + again.needMaterials[0].tempCapacity, 6);
            EXPECT_EQ(Count(MaterialType::Corpse) + again.needMaterials[1].tempCapacity, 2);
            return;
        }
    }
}

// A boat's corpse is the player's from the frame it lands on the pile: a game killed in that
// frame finds it on the pile and in the ledger at the next start.
TEST_F(RestartTest, ACorpseKeepsItsLandingWhenTheGameIsKilledInThatFrame) {
    ProductMachineController& m = Workshop();
    m.boatInstance = Obj("/Dock").GetComponent<MachineController>()->boatInstance;
    m.boatSpawnPoint = Ref<GameObject>(&Obj("/Dock/BoatSpawn"));
    m.boatSpawnTimeStep = 5;
    m.canGenerateBoat = true;
    m.gameObject().SetActive(false);
    m.gameObject().SetActive(true);
    for (int frame = 0; m.corpseStackArea->childCount() == 0; ++frame) {
        ASSERT_LT(frame, 6 * 60) << "the first boat lands 4.51 s after the machine opens";
        Frames(1);
    }
    ASSERT_EQ(Count(MaterialType::Corpse), 1);

    Kill();
    EXPECT_EQ(Count(MaterialType::Corpse), 1);
    EXPECT_EQ(Workshop().corpseStackArea->childCount(), 1u);
}

TEST_F(RestartTest, ADamagedOrOverlongStackFileIsSetAsideAndTheWorkerStartsEmpty) {
    Set(MaterialType::Coffin, 20);
    GameDataController::Instance->SaveGame();
    std::string seventeen = "{\"stack\": [\"Coffin\"";
    for (int i = 1; i < 17; ++i)
        seventeen += ", \"Coffin\"";
    seventeen += "]}";
    struct Case {
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"{\"stack\": [\"Coffin\"", "WorkerStack.json: line 1"},
        {"{\"stack\": 5}", "expected {\"stack\": [...]}"},
        {"{\"stack\": [\"Coffin\", \"Gold\"]}", "field stack[1]: expected a material's name"},
        {seventeen, "field stack: 17 items, more than the worker's stack of 16 holds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStderr();
        RestartWith("/WorkerStack.json", c.text);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("WorkerStack.json: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_TRUE(worker->stackedObjects.empty());
        EXPECT_EQ(Count(MaterialType::Coffin), 20) << "the ledger keeps what it counted";
    }
    // Sixteen, the most the stack can hold, are all carried again.
    RestartWith("/WorkerStack.json", seventeen.substr(0, seventeen.size() - 12) + "]}");
    EXPECT_EQ(worker->stackedObjects.size(), 16u);
}

TEST_F(RestartTest, DefaultCorpsesAreGivenOnceAndThePileIsRebuiltFromTheLastRun) {
    GameObject& chapel = Obj("/Chapel");
    auto& m = *chapel.GetComponent<ProductMachineController>();
    chapel.SetActive(true);
    EXPECT_EQ(m.corpseStackArea->childCount(), 2u);
    EXPECT_EQ(Count(MaterialType::Corpse), 2);
    chapel.SetActive(false);
    chapel.SetActive(true);
    EXPECT_EQ(m.corpseStackArea->childCount(), 2u) << "not given again at a second activation";
    EXPECT_EQ(Count(MaterialType::Corpse), 2);

    Restart();
    GameObject& again = Obj("/Workshop");  // the other machine keeps its own (empty) pile
    EXPECT_EQ(again.GetComponent<ProductMachineController>()->corpseStackArea->childCount(), 0u);
    GameObject* parked = &Obj("/Chapel");
    parked->SetActive(true);
    auto& m2 = *parked->GetComponent<ProductMachineController>();
    EXPECT_EQ(Count(MaterialType::Corpse), 2);
    EXPECT_EQ(m2.corpseStackArea->childCount(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(m2.corpseStackArea->GetChild(i).position().y,
                    m2.corpseStackArea->position().y + static_cast<float>(i), 1e-4f);
}

TEST_F(RestartTest, DamagedMachineFilesAreReportedSetAsideAndIgnored) {
    struct Case {
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {"{\"version\": 1", "not a JSON object"},
        {"[1, 2]", "not a JSON object"},
        {"{\"version\": 1, \"pending\": -4}", "field \"pending\""},
        {"{\"version\": 1, \"pending\": \"3\"}", "field \"pending\""},
        {"{\"version\": 1}", "field \"pending\" is missing"},
        {"{\"version\": 1, \"pending\": 1, \"stock\": 5}", "field \"stock\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testing::internal::CaptureStderr();
        RestartWith("/Mason.MachineQueue.save", c.text);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("/Mason.MachineQueue.save: "), std::string::npos) << log;
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        EXPECT_EQ(Converter("Mason").inProgressProducts, 0);
        // In its place a sound file, so the next start knows the machine opened before.
        EXPECT_EQ(Read("/Mason.MachineQueue.save"), "{\"pending\":0,\"version\":1}\n");
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data.path() / "rejected"),
                            std::filesystem::directory_iterator()),
              static_cast<long>(std::size(cases)))
        << "every damaged file kept";

    // A count the column could never hold is capped, not spawned.
    testing::internal::CaptureStderr();
    RestartWith(
        "/Workshop.MachineStock.save",
        "{\"version\": 1, \"defaultsGiven\": 1, \"waiting\": 2000000000, \"stock\": [8, 3]}");
    EXPECT_NE(testing::internal::GetCapturedStderr().find(
                  "/Workshop.MachineStock.save: field \"waiting\""),
              std::string::npos);
    EXPECT_EQ(Workshop().spawnedObjects.size(), 5u) << "a column of 4, plus one";
    EXPECT_EQ(Workshop().needMaterials[0].tempCapacity, 3) << "stock by material (8 is Lumber)";

    testing::internal::CaptureStderr();
    RestartWith("/Mason.MachineQueue.save", std::string(5000, ' '));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("/Mason.MachineQueue.save"),
              std::string::npos)
        << "refused above the size cap";
}

}  // namespace
}  // namespace tw::test
