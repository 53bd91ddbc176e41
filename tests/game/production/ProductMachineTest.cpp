// Product machines: the recipe arithmetic of a drop, the icon thinning, single and double
// production, the progress panel, the pick-up, and the trigger areas a scene binds.
#include <gtest/gtest.h>

#include "platform/physics/BoxCollider.h"
#include "platform/scene/Assets.h"
#include "tests/game/production/ProductionFixture.h"

namespace tw::test {
namespace {

// Drives one machine, the one returned by Workshop(), through a full cycle and checks the numbers
// at each stage. CheckMaterials starts a drop that moves units from the ledger into the machine's
// stock; the order worked out from that stock lands in tempProductCount and is added to
// productCount. Production then uses up stock and adds to spawnedObjects, and StartGetProducts
// turns those items into ledger credit. The stages run on game time, so the lengths passed to Step
// and the order of the calls decide which stage a check sees.
class ProductMachineTest : public ProductionFixture {
protected:
    // Puts a corpse object on the pile without touching the ledger, so a test that wants both to
    // agree must also set the corpse count.
    void AddPileCorpse(ProductMachineController& m) {
        auto t = w->assets().LoadTemplate("templates/production/CorpseItem");
        // A failed ASSERT returns from this helper only; the calling test carries on with no
        // corpse on the pile.
        ASSERT_TRUE(t.ok()) << t.error();
        w->Instantiate(*t.value(), m.corpseStackArea.get());
        m.SetCorpseArea();
    }
    /// Shows `panel`'s stock labels as "lumber | corpse".
    std::string Labels(const char* machine) {
        const std::string m = std::string("/") + machine + "/Panel/";
        // Each label reads stock/limit, such as 5/10, and changes to Empty when the stock is zero.
        return Obj(m + "LumberText").GetComponent<Text>()->text + " | " +
               Obj(m + "CorpseText").GetComponent<Text>()->text;
    }
    // Index 0 is the boards and index 1 the corpses. The result is a reference into the live
    // machine, so writing through it changes the stock or limit the next drop works with.
    ProductMachineController::NeedMaterials& Need(int i) {
        return Workshop().needMaterials[static_cast<size_t>(i)];
    }
};

TEST_F(ProductMachineTest, RecipeOfFiveBoardsAndOneCorpseOrdersOneProduct) {
    ProductMachineController& m = Workshop();
    Set(MaterialType::Lumber, 5);
    Set(MaterialType::Corpse, 1);
    AddPileCorpse(m);
    int drops = 0;
    m.OnDrop.AddListener([&] { ++drops; });

    m.CheckMaterials();
    EXPECT_EQ(drops, 1);
    EXPECT_TRUE(m._interaction());
    m.CheckMaterials();  // refused while the drop runs
    EXPECT_EQ(drops, 1);

    // Five boards and one corpse, one icon each, 0.1 s apiece; the corpse leaves the pile.
    Step(0.65);
    EXPECT_EQ(Labels("Workshop"), "5/10 | 1/10");
    EXPECT_EQ(Count(MaterialType::Lumber), 0);
    EXPECT_EQ(Count(MaterialType::Corpse), 0);
    EXPECT_EQ(m.corpseStackArea->childCount(), 0u);
    EXPECT_EQ(m.productCount, 0) << "nothing ordered before the 1.5 s pause";

    // X = (5 - 0) / 2 = 2 after the boards, (1 - 0) / 1 = 1 after the corpses.
    Step(1.6);
    // The scarcer material decides: the smaller of 2 and 1 is ordered.
    EXPECT_EQ(m.tempProductCount, 1);
    EXPECT_EQ(m.productCount, 1);
    EXPECT_TRUE(m.producing);
    EXPECT_FALSE(m._interaction());

    // One production takes about two seconds and uses two boards and one corpse, so 5 boards
    // become 3 and the single corpse leaves its label Empty.
    Step(2.05);
    EXPECT_EQ(Labels("Workshop"), "3/10 | Empty");
    EXPECT_EQ(m.productCount, 0);
    EXPECT_FALSE(m.producing);
    ASSERT_EQ(m.spawnedObjects.size(), 1u);
    GameObject& coffin = *m.spawnedObjects[0];
    EXPECT_NEAR(coffin.position().y, m.pickArea->position().y, 1e-3f) << "first slot of the column";
    EXPECT_FALSE(coffin.GetComponent<BoxCollider>()->enabled()) << "pickable 0.2 s after landing";
    Step(0.25);
    EXPECT_TRUE(coffin.GetComponent<BoxCollider>()->enabled());

    int picks = 0;
    m.OnPick.AddListener([&] { ++picks; });
    m.StartGetProducts();
    m.StartGetProducts();  // a second pick-up while one runs would credit the same item
    Step(0.5);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(Count(MaterialType::Coffin), 1);
    EXPECT_TRUE(m.spawnedObjects.empty());
    EXPECT_EQ(Label("/Hud/CoffinText"), "1");
}

TEST_F(ProductMachineTest, IconThinningByUnitsMoved) {
    struct Case {
        int32_t num;
        int shown;
    };
    // Up to 20 units every one shows an icon, up to 40 every second, up to 60 every third and up
    // to 100 every fifth, rounded up: 21 / 2 gives 11, 41 / 3 gives 14, 61 / 5 gives 13. The cases
    // sit on both sides of each limit, and no row shows more than 20 icons.
    for (const Case c : {Case{20, 20}, Case{21, 11}, Case{30, 15}, Case{40, 20}, Case{41, 14},
                         Case{60, 20}, Case{61, 13}, Case{100, 20}, Case{101, 0}}) {
        int shown = 0;
        for (int32_t j = 0; j < c.num; ++j)
            shown += ProductMachineController::IconShown(c.num, j);
        EXPECT_EQ(shown, c.shown) << "num " << c.num;
    }
}

TEST_F(ProductMachineTest, ThirtyUnitsShowFifteenIconsOverOnePointFiveSeconds) {
    ProductMachineController& m = Workshop();
    // The usual limit of 10 would stop the drop long before 30 units.
    Need(0).maxMaterialCapacity = 200;
    Set(MaterialType::Lumber, 30);
    int icons = 0;
    m.CheckMaterials();
    for (int f = 0; f < 84; ++f) {  // 1.4 s
        // The peak is kept from frame to frame because early icons vanish while later ones are
        // still appearing.
        icons = std::max(icons, Roots("DropIcon"));
        Frames(1);
    }
    EXPECT_LT(Need(0).tempCapacity, 30);
    Step(0.2);
    EXPECT_EQ(Need(0).tempCapacity, 30);
    EXPECT_GE(icons, 8) << "icons live 0.91 s, so about nine fly at once";
    EXPECT_LE(icons, 10);
}

TEST_F(ProductMachineTest, MoreThanAHundredUnitsMoveInOneFrameWithoutIcons) {
    ProductMachineController& m = Workshop();
    Need(0).maxMaterialCapacity = 200;
    Set(MaterialType::Lumber, 101);
    m.CheckMaterials();
    // Checked before any frame runs, so the whole move has to happen inside CheckMaterials itself.
    EXPECT_EQ(Need(0).tempCapacity, 101);
    EXPECT_EQ(Count(MaterialType::Lumber), 0);
    Frames(1);
    EXPECT_EQ(Roots("DropIcon"), 0);
}

TEST_F(ProductMachineTest, StockLimitAndEmptyLedgerCapWhatADropMoves) {
    ProductMachineController& m = Workshop();
    Need(0).tempCapacity = 8;
    Set(MaterialType::Lumber, 7);
    Set(MaterialType::Corpse, -3);  // a damaged ledger: no unit moves, the count comes back to 0
    m.CheckMaterials();
    Step(2.0);
    // With 8 of 10 already inside there is room for two boards, so the ledger keeps 7 - 2 = 5.
    EXPECT_EQ(Need(0).tempCapacity, 10);
    EXPECT_EQ(Count(MaterialType::Lumber), 5);
    EXPECT_EQ(Count(MaterialType::Corpse), 0);
    EXPECT_EQ(m.productCount, 0) << "no corpse: the recipe is not covered";
}

TEST_F(ProductMachineTest, DoubleProductionMakesTwoThenOne) {
    ProductMachineController& m = Workshop();
    // Giving the machine a second spawn point is what lets it make two products at once.
    m.spawnPoint2 = Ref<GameObject>(&Obj("/Workshop/Spawn2"));
    Set(MaterialType::Lumber, 6);
    Set(MaterialType::Corpse, 3);
    m.CheckMaterials();
    // Nine units at 0.1 s each take 0.9 s, then comes the pause; the order is the smaller of 6 / 2
    // and 3 / 1, which is 3.
    Step(0.95 + 1.5);
    ASSERT_EQ(m.productCount, 3);

    Step(1.0);
    EXPECT_GT(m.productFill->fillAmount, 0.5f);
    const std::string percent = Label("/Workshop/Panel/Percent");
    ASSERT_EQ(percent.substr(0, 1), "%");
    EXPECT_NEAR(std::stoi(percent.substr(1)), m.productFill->fillAmount * 100, 2.0f)
        << "the bar's fill a frame ago, truncated";
    Step(1.05);
    EXPECT_EQ(m.spawnedObjects.size(), 2u) << "two at once";
    EXPECT_EQ(m.productCount, 1);
    // The pair used four boards and two corpses, leaving 6 - 4 = 2 and 3 - 2 = 1.
    EXPECT_EQ(Labels("Workshop"), "2/10 | 1/10");
    Step(2.05);
    EXPECT_EQ(m.spawnedObjects.size(), 3u) << "then the last one alone";
    EXPECT_EQ(m.productCount, 0);
    EXPECT_EQ(Labels("Workshop"), "Empty | Empty");
    EXPECT_FLOAT_EQ(m.productFill->fillAmount, 0);
    // The percent text follows the fill one frame later, so it is read only after another frame.
    Frames(1);
    EXPECT_EQ(Label("/Workshop/Panel/Percent"), "%0");
    // Column slots 1.5 apart.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(m.spawnedObjects[i]->position().y,
                    m.pickArea->position().y + 1.5f * static_cast<float>(i), 1e-3f);
}

// The order a drop works out counts the products already ordered against the stock: with 6
// boards in stock, 2 a product and 1 ordered, the stock covers 2 more (not 6 / 2 = 3, which
// the check that follows would throw away whole).
TEST_F(ProductMachineTest, ADropWithProductsAlreadyOrderedOrdersWhatTheRestOfTheStockCovers) {
    ProductMachineController& m = Workshop();
    Set(MaterialType::Lumber, 4);
    Set(MaterialType::Corpse, 2);
    m.CheckMaterials();
    Step(0.65 + 1.6);
    ASSERT_EQ(m.productCount, 2);
    Step(2.05);  // the first is made: 1 ordered, 2 boards and 1 corpse left in stock
    ASSERT_EQ(m.productCount, 1);
    ASSERT_FALSE(m.producing);
    ASSERT_EQ(Labels("Workshop"), "2/10 | 1/10");

    // The first drop emptied the ledger, so these are fresh units on top of the 2 boards and 1
    // corpse still in stock.
    Set(MaterialType::Lumber, 4);
    Set(MaterialType::Corpse, 2);
    m.CheckMaterials();
    Step(0.8);
    // Boards: T = 6, N = 2, P = 1: X = (6 - 1 x 2) / 2 = 2. Corpses: T = 3 covers 1 + 2.
    EXPECT_EQ(m.tempProductCount, 2);
    EXPECT_EQ(m.productCount, 3);
    // Three products made one after another use exactly the 6 boards and 3 corpses; with the
    // earlier one that makes four.
    Step(3 * 2.05);
    EXPECT_EQ(m.spawnedObjects.size(), 4u) << "every product the boards paid for";
    EXPECT_EQ(Labels("Workshop"), "Empty | Empty");
}

TEST_F(ProductMachineTest, FullColumnHoldsProductionUntilAnItemIsPicked) {
    ProductMachineController& m = Workshop();
    m.maxProductCapacity = 1;
    Set(MaterialType::Lumber, 4);
    Set(MaterialType::Corpse, 2);
    m.CheckMaterials();
    Step(0.7 + 1.5 + 2.1);
    ASSERT_EQ(m.spawnedObjects.size(), 1u);
    // Longer than a whole production, so an unchanged count means the machine is held up and not
    // merely slow.
    Step(3.0);
    EXPECT_EQ(m.spawnedObjects.size(), 1u);
    EXPECT_EQ(m.productCount, 1);
    // Picking empties the only slot, and the waiting order then goes ahead without another drop.
    m.StartGetProducts();
    Step(2.3);
    EXPECT_EQ(m.spawnedObjects.size(), 1u) << "the second one made after the pick";
    EXPECT_EQ(m.productCount, 0);
    EXPECT_EQ(Count(MaterialType::Coffin), 1);
}

TEST_F(ProductMachineTest, WorkerFeedsAndEmptiesTheMachineByWalkingThroughItsAreas) {
    ProductMachineController& m = Workshop();
    Set(MaterialType::Lumber, 2);
    Set(MaterialType::Corpse, 1);
    GameObject& panel = *m.ProgressUI;

    LevelController::instance->PauseGame();
    // From here the test calls neither CheckMaterials nor StartGetProducts; standing in the areas
    // has to trigger both.
    StandAt("/Workshop/DropArea");
    Step(0.5);
    EXPECT_FALSE(m._interaction()) << "the drop area waits for play";
    EXPECT_TRUE(panel.activeSelf()) << "the panel shows whatever the gate";
    LevelController::instance->ResumeGame();
    // The worker has not moved since the pause, so the drop must start without the area being
    // entered again.
    Step(0.1);
    EXPECT_TRUE(m._interaction());
    Step(0.3 + 1.6 + 2.3);
    ASSERT_EQ(m.spawnedObjects.size(), 1u);

    StandAt("/Workshop/PickArea");
    Step(0.5);
    EXPECT_EQ(Count(MaterialType::Coffin), 1);
    EXPECT_TRUE(m.spawnedObjects.empty());
    WalkAway();
    Step(0.1);
    EXPECT_FALSE(panel.activeSelf());
}

TEST_F(ProductMachineTest, HandToStackPutsPickedProductsOnTheWorkersBack) {
    ProductMachineController& m = Workshop();
    m.handToStack = true;
    Set(MaterialType::Lumber, 2);
    Set(MaterialType::Corpse, 1);
    m.CheckMaterials();
    Step(0.3 + 1.6 + 2.3);
    ASSERT_EQ(m.spawnedObjects.size(), 1u);
    m.StartGetProducts();
    Step(0.5);
    ASSERT_EQ(worker->stackedObjects.size(), 1u);
    EXPECT_EQ(worker->stackedObjects[0]->material->type, MaterialType::Coffin);
    // The product is counted once, although it is both in the ledger and on the worker's back.
    EXPECT_EQ(Count(MaterialType::Coffin), 1) << "the ledger counts what the stack carries";
    // Landing had switched this collider on, as the first recipe test shows; on the stack it is
    // off again.
    EXPECT_FALSE(worker->stackedObjects[0]->GetComponent<BoxCollider>()->enabled());
}

}  // namespace
}  // namespace tw::test
