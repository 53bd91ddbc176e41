// Corpse boats: launches at a fixed interval while the pile has room, the corpse's jump onto
// the pile, and the product machine counting every corpse that lands.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/production/ProductionFixture.h"

namespace tw::test {
namespace {

class BoatTest : public ProductionFixture {
protected:
    /// Runs `seconds` and returns the game times at which boats appeared.
    std::vector<double> Launches(double seconds) {
        std::vector<double> at;
        int before = Roots("Boat");
        const int frames = static_cast<int>(seconds * 60.0 + 0.5);
        for (int i = 0; i < frames; ++i) {
            Frames(1);
            const int now = Roots("Boat");
            if (now > before)
                at.push_back(w->time() - start);
            before = now;
        }
        return at;
    }
    double start = 0;
};

TEST_F(BoatTest, BoatsLaunchEveryFiveSecondsUntilTheTenthCorpseFillsThePile) {
    GameObject& dock = Obj("/Dock");
    MachineController& m = *dock.GetComponent<MachineController>();
    start = w->time();
    dock.SetActive(true);
    GameObject& pile = *m.corpseStackArea;

    std::vector<double> at = Launches(12.0);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0], 1.0, 0.05);
    EXPECT_NEAR(at[1], 6.0, 0.05);
    EXPECT_NEAR(at[2], 11.0, 0.05);

    // The first corpse joined the pile 3.51 s after its launch, on its own slot.
    ASSERT_GE(pile.childCount(), 2u);
    EXPECT_NEAR(pile.GetChild(1).position().y, pile.position().y + 1.0f, 1e-4f);

    at = Launches(48.0);  // up to 60 s
    EXPECT_EQ(at.size(), 7u) << "ten boats in all, the last at 46 s";
    EXPECT_EQ(pile.childCount(), 10u);
    Step(3.0);
    EXPECT_EQ(Roots("Boat"), 0) << "each removed 16.5 s after its launch";
    EXPECT_LT(m.boatCount, 0) << "the gate counts down through the checks that launched nothing";
    EXPECT_EQ(Count(MaterialType::Corpse), 0) << "a converter only piles its corpses";

    // A corpse leaving the pile makes room for the next boat at the following check.
    w->Destroy(&pile.GetChild(9));
    at = Launches(5.1);
    EXPECT_EQ(at.size(), 1u);
    EXPECT_EQ(pile.childCount(), 9u) << "the next corpse is still on its way";
}

TEST_F(BoatTest, ProductMachineCreditsEachLandedCorpseAndStartsADropWhenOtherStockWaits) {
    ProductMachineController& m = Workshop();
    m.boatInstance = Obj("/Dock").GetComponent<MachineController>()->boatInstance;
    m.boatSpawnPoint = Ref<GameObject>(&Obj("/Dock/BoatSpawn"));
    m.boatSpawnTimeStep = 5;
    m.canGenerateBoat = true;
    m.needMaterials[0].tempCapacity = 2;  // two boards already inside
    m.gameObject().SetActive(false);
    m.gameObject().SetActive(true);

    start = w->time();
    Launches(1.0 + 3.4);
    EXPECT_EQ(Count(MaterialType::Corpse), 0) << "still in the air";
    Step(0.3);
    EXPECT_EQ(Count(MaterialType::Corpse), 0) << "landed, credited and at once moved inside";
    EXPECT_TRUE(m._interaction());
    Step(0.2 + 1.5);
    EXPECT_EQ(m.productCount, 1);
    EXPECT_EQ(m.needMaterials[1].tempCapacity, 1);
    EXPECT_EQ(m.corpseStackArea->childCount(), 0u);
}

}  // namespace
}  // namespace tw::test
