// Converter machines: the worker paying at the drop area, the pile's room rule, instant
// machines' icons and quiet drops, and a machine opening when it is bought.
#include <gtest/gtest.h>

#include "game/production/SourceArea.h"
#include "game/world/UnlockableController.h"
#include "platform/tween/Tweens.h"
#include "tests/game/production/ProductionFixture.h"

namespace tw::test {
namespace {

class ConverterTest : public ProductionFixture {};

TEST_F(ConverterTest, SignShowsBothIconsAndTheRatio) {
    MachineController& saw = Converter("Sawmill");
    EXPECT_EQ(saw.sourceImage->sprite, saw.source->icon);
    EXPECT_EQ(saw.productImage->sprite, saw.product->icon);
    EXPECT_NE(saw.sourceImage->sprite, nullptr);
    EXPECT_EQ(Label("/Sawmill/Sign/SourceCount"), "2");
    EXPECT_EQ(Label("/Sawmill/Sign/ProductCount"), "1");
}

TEST_F(ConverterTest, PileOfMaxSizeThreeAcceptsFourProductionsThenWaitsForRoom) {
    MachineController& mason = Converter("Mason");
    Set(MaterialType::Stone, 100);
    GameObject& stack = *worker->stackArea;

    // Standing in the drop area: the stack is hidden and productions are paid about every
    // 0.1 s while 0+0, 0+1, 0+2 and 0+3 are within the limit of 3.
    StandAt("/Mason/DropArea");
    Step(0.7);
    EXPECT_FALSE(stack.activeSelf());
    EXPECT_EQ(Count(MaterialType::Stone), 96);
    EXPECT_EQ(mason.pendingProductions(), 4);
    EXPECT_EQ(Count(MaterialType::TombStone), 0) << "credited on landing, not when paid";

    // One item a second, each credited as it lands; the fifth production still waits.
    Step(5.0);
    EXPECT_EQ(mason.produceController->productCount(), 4);
    EXPECT_EQ(Count(MaterialType::TombStone), 4);
    EXPECT_EQ(Count(MaterialType::Stone), 96);
    EXPECT_EQ(mason.pendingProductions(), 0);

    // On the pile the worker takes the items onto the stack; the ledger already counts them.
    StandAt("/Mason/Pile");
    Step(1.2);
    EXPECT_TRUE(stack.activeSelf()) << "shown again on leaving the drop area";
    EXPECT_EQ(mason.produceController->productCount(), 0);
    EXPECT_EQ(worker->stackedObjects.size(), 4u);
    EXPECT_EQ(Count(MaterialType::TombStone), 4);

    StandAt("/Mason/DropArea");
    Step(0.7);
    EXPECT_EQ(Count(MaterialType::Stone), 92) << "room again for four";
}

TEST_F(ConverterTest, DropsStopWhileThePlayGateIsClosed) {
    Set(MaterialType::Stone, 10);
    LevelController::instance->PauseGame();
    StandAt("/Mason/DropArea");
    Step(1.0);
    EXPECT_EQ(Count(MaterialType::Stone), 10);
    LevelController::instance->ResumeGame();
    Step(0.3);
    EXPECT_LT(Count(MaterialType::Stone), 10);
}

TEST_F(ConverterTest, InstantTwoToOneMachineSendsAProductIconEverySecondShownDrop) {
    MachineController& saw = Converter("Sawmill");
    Set(MaterialType::Wood, 10);
    const Vec3 at = saw.gameObject().position() - kForward * 3.0f;

    // First shown drop (the game clock past 0.13 s): two source icons fly (0.065 s apart),
    // no product icon yet, and the lumber is credited at once with nothing on the pile.
    Step(0.2);
    saw.StartProduction(at);
    Step(0.1);
    EXPECT_EQ(Roots("FlowIcon"), 2);
    EXPECT_EQ(Count(MaterialType::Wood), 8);
    EXPECT_EQ(Count(MaterialType::Lumber), 1);
    EXPECT_EQ(saw.produceController->productCount(), 0);

    // Second shown drop: two more source icons and one product icon back to the worker.
    Step(0.1);
    saw.StartProduction(at);
    Step(0.1);
    EXPECT_EQ(Roots("FlowIcon"), 5);
    EXPECT_EQ(saw.sourceFeedbacks, 0);
    Step(1.0);
    EXPECT_EQ(Roots("FlowIcon"), 0) << "each removed 0.801 s after it appears";

    // A drop within 0.13 s of a shown one is quiet: no icon, no punch, every counter
    // refreshed from the ledger.
    Step(1.0);
    ASSERT_EQ(w->System<Tweens>().liveCount(), 0u);
    saw.feedbackLastPlayTime = static_cast<float>(w->time());
    saw.StartProduction(at);
    EXPECT_EQ(Count(MaterialType::Lumber), 3);
    EXPECT_EQ(Label("/Hud/LumberText"), "3");
    EXPECT_EQ(Label("/Hud/WoodText"), "4");
    Frames(2);
    EXPECT_EQ(Roots("FlowIcon"), 0);
    EXPECT_EQ(w->System<Tweens>().liveCount(), 0u) << "nothing punched";
}

TEST_F(ConverterTest, RefusedDropsChangeNothing) {
    MachineController& saw = Converter("Sawmill");
    Set(MaterialType::Wood, 1);  // below sourceCount 2
    saw.StartProduction(Vec3(0));
    EXPECT_EQ(Count(MaterialType::Wood), 1);
    EXPECT_EQ(Count(MaterialType::Lumber), 0);
    Frames(1);
    EXPECT_EQ(Roots("FlowIcon"), 0);
}

TEST_F(ConverterTest, OpeningWithAHugeLedgerCountShowsABoundedPileAndKeepsTheCount) {
    MachineController& kiln = Converter("Kiln");
    Set(MaterialType::TombStone, 1000000);
    kiln.GetComponent<UnlockableController>()->Unlock(false);
    EXPECT_EQ(kiln.produceController->productCount(), 100);
    EXPECT_EQ(Count(MaterialType::TombStone), 1000000);
}

TEST_F(ConverterTest, BrokenLevelDataIsNamedAndLosesNoMaterial) {
    MachineController& mason = Converter("Mason");
    GameObject& broken = w->CreateObject("Broken");
    broken.SetActive(false);
    auto& m = broken.AddComponent<MachineController>();
    m.source = mason.source;
    m.product = mason.product;
    m.productionDurationPerItem = 1;  // timed, but with no pile for its items
    m.productCount = 0;
    testing::internal::CaptureStderr();
    broken.SetActive(true);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("'/Broken': produceController: a timed machine needs a pile"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("'/Broken': productCount: 0 is below 1"), std::string::npos) << log;

    Set(MaterialType::Stone, 5);
    m.StartProduction(Vec3(0));
    EXPECT_EQ(Count(MaterialType::Stone), 5) << "nothing paid for a production it cannot make";
}

TEST_F(ConverterTest, MachineBoughtWithDefaultProductionCountThreeStartsWithThreeItems) {
    MachineController& kiln = Converter("Kiln");
    auto& unlockable = *kiln.GetComponent<UnlockableController>();
    ASSERT_EQ(unlockable.status, UnlockableController::Status::Locked);
    EXPECT_FALSE(kiln.opened());
    EXPECT_EQ(kiln.produceController->productCount(), 0);
    const int saves = GameDataController::Instance->saveCount();

    unlockable.Unlock(false);
    EXPECT_TRUE(kiln.opened());
    EXPECT_EQ(kiln.produceController->productCount(), 3);
    EXPECT_EQ(Count(MaterialType::TombStone), 3);
    EXPECT_GT(GameDataController::Instance->saveCount(), saves);
    // Stacked bottom first, each a product height above the last.
    GameObject& pile = kiln.produceController->gameObject();
    ASSERT_EQ(pile.childCount(), 3u);
    EXPECT_NEAR(pile.GetChild(0).position().y, 1.0f + 0.7f, 1e-4f);
    EXPECT_NEAR(pile.GetChild(2).position().y, 1.0f + 3 * 0.7f, 1e-4f);
    EXPECT_FALSE(kiln.produceController->enabled());
    Step(1.1);
    EXPECT_TRUE(kiln.produceController->enabled()) << "switched on a second after opening";
}

}  // namespace
}  // namespace tw::test
