// The payment area, narrated on the fixture island: the payment examples (a small price one
// unit a frame, a large one in truncated steps with a short last step, a partial visit that
// resumes, a two-material price paid from what the worker owns, an empty price list), the
// ring that empties, the flow icons, and the save files a paying frame leaves.
#include <gtest/gtest.h>

#include <vector>

#include "platform/physics/BoxCollider.h"
#include "platform/ui/Text.h"
#include "tests/game/world/UnlockFixture.h"

namespace tw::test {
namespace {

class UnlockControllerTest : public UnlockFixture {
protected:
    std::string Tag(const char* unlockable, size_t i) {
        return Area(unlockable).priceTexts[i]->text;
    }
    int32_t Arc(const char* unlockable) {
        return Area(unlockable).fillSprite->material.GetInt("_Arc2");
    }
    /// Coins paid on each frame from now until the object opens (or `maxFrames` pass).
    std::vector<int32_t> PaymentsUntilOpen(const char* unlockable, MaterialType m,
                                           int maxFrames = 200) {
        std::vector<int32_t> paid;
        for (int i = 0; i < maxFrames; ++i) {
            if (U(unlockable).status == UnlockableController::Status::Unlocked)
                break;
            const int32_t before = Owned(m);
            Frames(1);
            paid.push_back(before - Owned(m));
        }
        return paid;
    }
};

TEST(PaymentStepTest, TruncatedThirtyTwoBitStepNeverBelowOne) {
    struct Case {
        int32_t count;
        float duration;
        int32_t entries;
        float frameTime;
        int32_t step;
    };
    const Case cases[] = {
        {10, 1, 1, 1.0f / 60, 1},             // 0.17 a frame: one unit
        {1000, 1, 1, 1.0f / 60, 16},          // 16.67, truncated
        {100, 1, 1, 1.0f / 60, 1},            // 1.67
        {1000, 1, 2, 1.0f / 60, 33},          // half the time per entry: 33.3
        {1000, 1, 1, 1.0f / 30, 33},          // a slow frame pays more
        {60, 1, 1, 1.0f / 60, 1},             // exactly 1 stays 1
        {120, 1, 1, 1.0f / 60, 2},            // float rounding may not drop an exact 2 below 2
        {1000, 0, 1, 1.0f / 60, 2147483647},  // no duration: everything at once, bounded
        {1000, 1, 1, 0, 1},                   // a zero frame time pays the minimum
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnlockController::PaymentStep(c.count, c.duration, c.entries, c.frameTime),
                  c.step)
            << c.count << " over " << c.duration << " s, " << c.entries << " entries, dt "
            << c.frameTime;
}

TEST_F(UnlockControllerTest, TenCoinsArePaidOneAFrameInTenFramesAfterTheStartDelay) {
    Start();
    Give(MaterialType::Coin, 50);
    EXPECT_EQ(Tag("/Shop", 0), "10") << "the tag shows the full price before any visit";
    EXPECT_EQ(Area("/Shop").rawMaterialIcons[0]->sprite, Mat("materials/Coin")->icon);

    // The unlockable's one-second delay passes before anything is paid.
    EnterArea("/Shop");
    Step(0.9);
    EXPECT_EQ(Owned(MaterialType::Coin), 50);
    EnterAndWaitForFirstPayment("/Shop", MaterialType::Coin);
    EXPECT_EQ(Owned(MaterialType::Coin), 49);
    EXPECT_EQ(Tag("/Shop", 0), "9");

    const std::vector<int32_t> rest = PaymentsUntilOpen("/Shop", MaterialType::Coin);
    EXPECT_EQ(rest, std::vector<int32_t>(9, 1)) << "one coin a frame, ten frames in all";
    EXPECT_EQ(U("/Shop").status, UnlockableController::Status::Unlocked);
    EXPECT_EQ(Owned(MaterialType::Coin), 40);
    EXPECT_EQ(Tag("/Shop", 0), "0");
    EXPECT_EQ(Arc("/Shop"), 0) << "the ring has emptied";

    // Further frames inside find nothing to pay.
    Frames(10);
    EXPECT_EQ(Owned(MaterialType::Coin), 40);
}

TEST_F(UnlockControllerTest, ALargePricePaysTruncatedStepsAndAShortLastStep) {
    // 980 of 1000 coins were paid in an earlier run; the worker owns 50.
    WriteRecord("Building_0", {false, std::vector<int32_t>{980}});
    Start([&] { U("/Shop").priceForUnlocks[0].materialCount = 1000; });
    Give(MaterialType::Coin, 50);
    EXPECT_EQ(Tag("/Shop", 0), "20") << "the tag shows what is left, read from the save file";

    EnterAndWaitForFirstPayment("/Shop", MaterialType::Coin);
    EXPECT_EQ(Owned(MaterialType::Coin), 34) << "1000 / 60 a frame, truncated: 16";
    EXPECT_EQ(Tag("/Shop", 0), "4");
    EXPECT_EQ(PaymentsUntilOpen("/Shop", MaterialType::Coin), std::vector<int32_t>{4})
        << "the last step pays only what is left";
    EXPECT_EQ(Tag("/Shop", 0), "0") << "never negative";
    EXPECT_EQ(Owned(MaterialType::Coin), 30);
    EXPECT_EQ(OnDisk("Building_0").PaidMaterials, std::vector<int32_t>{1000});
}

TEST_F(UnlockControllerTest, APartialVisitPaysWhatTheWorkerOwnsAndResumesLater) {
    Start([&] { U("/Shop").priceForUnlocks[0].materialCount = 100; });
    Give(MaterialType::Coin, 5);
    EnterAndWaitForFirstPayment("/Shop", MaterialType::Coin);
    Frames(10);
    EXPECT_EQ(Owned(MaterialType::Coin), 0);
    EXPECT_EQ(Tag("/Shop", 0), "95");
    EXPECT_EQ(Arc("/Shop"), 342) << "360 minus 5/100 of 360";
    EXPECT_EQ(U("/Shop").status, UnlockableController::Status::Locked);

    LeaveArea("/Shop");
    EXPECT_EQ(OnDisk("Building_0").PaidMaterials, std::vector<int32_t>{5});
    EXPECT_EQ(GameOnDisk().GetMaterialCount(MaterialType::Coin), 0);

    // Later, with coins earned, the worker comes back: paying goes on from 95.
    Give(MaterialType::Coin, 3);
    EnterAndWaitForFirstPayment("/Shop", MaterialType::Coin);
    EXPECT_EQ(Tag("/Shop", 0), "94");
    Frames(5);
    EXPECT_EQ(Tag("/Shop", 0), "92");
    EXPECT_EQ(Arc("/Shop"), 331) << "8/100 of 360 is 28.8, rounded to 29";

    // And after a restart the tag shows what is left at once.
    Restart([&] { U("/Shop").priceForUnlocks[0].materialCount = 100; });
    Frames(1);
    EXPECT_EQ(Tag("/Shop", 0), "92");
}

TEST_F(UnlockControllerTest, TwoEntriesPayTheMaterialTheWorkerOwnsAgainstItsOwnSlice) {
    Start([&] {
        U("/Shop").priceForUnlocks = {{Mat("materials/Coin"), 10}, {Mat("materials/Wood"), 10}};
    });
    EXPECT_EQ(Area("/Shop").rawMaterialIcons[1]->sprite, Mat("materials/Wood")->icon);
    Give(MaterialType::Coin, 0);
    Give(MaterialType::Wood, 3);
    EnterAndWaitForFirstPayment("/Shop", MaterialType::Wood);
    Frames(5);
    EXPECT_EQ(Owned(MaterialType::Wood), 0);
    EXPECT_EQ(U("/Shop").GetPaidPrice(Mat("materials/Coin")), 0) << "no coins owned, none paid";
    EXPECT_EQ(Tag("/Shop", 0), "10");
    EXPECT_EQ(Tag("/Shop", 1), "7");
    EXPECT_EQ(Arc("/Shop"), 306) << "3/10 of the 180-degree wood slice";

    // Coins arrive: the first entry is paid first, and once it is done its whole slice
    // leaves the ring while wood is paid again.
    Give(MaterialType::Coin, 100);
    Give(MaterialType::Wood, 100);
    Frames(10);
    EXPECT_EQ(Tag("/Shop", 0), "0");
    EXPECT_EQ(Tag("/Shop", 1), "7") << "one entry a frame, in list order";
    Frames(1);
    EXPECT_EQ(Tag("/Shop", 1), "6");
    EXPECT_EQ(Arc("/Shop"), 360 - 180 - 72);
    Frames(10);
    EXPECT_EQ(U("/Shop").status, UnlockableController::Status::Unlocked);
    EXPECT_EQ(Owned(MaterialType::Coin), 90);
    EXPECT_EQ(Owned(MaterialType::Wood), 93);
}

TEST_F(UnlockControllerTest, AnEmptyPriceListOpensRightAfterTheStartDelay) {
    Start([&] { U("/Shop").priceForUnlocks.clear(); });
    EnterArea("/Shop");
    Step(0.9);
    EXPECT_EQ(U("/Shop").status, UnlockableController::Status::Locked);
    Step(0.2);
    EXPECT_EQ(U("/Shop").status, UnlockableController::Status::Unlocked);
    EXPECT_TRUE(OnDisk("Building_0").Unlocked);
}

TEST_F(UnlockControllerTest, EveryPayingFrameLeavesBothFilesAccountingForEveryCoin) {
    Start([&] { U("/Shop").priceForUnlocks[0].materialCount = 40; });
    Give(MaterialType::Coin, 30);
    EnterAndWaitForFirstPayment("/Shop", MaterialType::Coin);
    // The game could be closed after any frame: coins on record plus coins paid on record
    // always make the 30 the worker had.
    for (int i = 0; i < 40; ++i) {
        const int32_t owned = GameOnDisk().GetMaterialCount(MaterialType::Coin);
        const int32_t paid = OnDisk("Building_0").PaidMaterials->at(0);
        ASSERT_EQ(owned + paid, 30) << "frame " << i;
        Frames(1);
    }
    EXPECT_EQ(Owned(MaterialType::Coin), 0);
}

TEST_F(UnlockControllerTest, AWorkerWhoSteppedOnWhilePausedPaysOnceResumedAndNotBefore) {
    Start();
    Give(MaterialType::Coin, 50);
    const Vec3 pad = Area("/Shop").transform().position();
    // Play is held (a guide on the panel): one who walks on and off again meanwhile pays
    // nothing when it resumes.
    LevelController::instance->PauseGame();
    worker->transform().SetPosition(pad);
    Frames(2);
    worker->transform().SetPosition(Vec3(0, 0, -30));
    Frames(2);
    LevelController::instance->ResumeGame();
    Step(3);
    EXPECT_FALSE(Area("/Shop").inArea);
    EXPECT_EQ(Owned(MaterialType::Coin), 50);

    // One who is still on the pad pays nothing while play is held, and as soon as it runs
    // again, without stepping off and on.
    LevelController::instance->PauseGame();
    worker->transform().SetPosition(pad);
    Step(3);
    EXPECT_TRUE(Area("/Shop").inArea);
    EXPECT_EQ(Owned(MaterialType::Coin), 50) << "paid while play was held";
    LevelController::instance->ResumeGame();
    Step(3);
    EXPECT_EQ(Owned(MaterialType::Coin), 40);
    EXPECT_EQ(U("/Shop").status, UnlockableController::Status::Unlocked);
}

TEST_F(UnlockControllerTest, FlowIconsGoOutOnEveryThirdStepAndTheFlowFeedbackOncePerFrame) {
    Start([&] { U("/Shop").priceForUnlocks[0].materialCount = 7; });
    Give(MaterialType::Coin, 50);
    auto icons = [&] {
        int n = 0;
        for (GameObject* root : world->Roots())
            n += root->name == "FlowIcon";
        return n;
    };
    EnterAndWaitForFirstPayment("/Shop", MaterialType::Coin);
    EXPECT_EQ(icons(), 1) << "the very first step sends one";
    EXPECT_EQ(Area("/Shop").currentFeedbackStep, 1);
    EXPECT_FALSE(Area("/Shop").feedbackPlaying) << "cleared at the end of the frame";
    Frames(2);
    EXPECT_EQ(icons(), 1);
    Frames(1);
    EXPECT_EQ(icons(), 2) << "steps 0 and 3";
    // Each icon flies for 0.8 s and is removed just after.
    Step(0.85);
    EXPECT_LE(icons(), 1);
    EXPECT_EQ(Area("/Shop").currentFeedbackStep, 7);
}

// The game's own payment areas, as a level designer instances them under an unlockable.
class PaymentAreaTemplateTest : public SceneFixture {
protected:
    PaymentAreaTemplateTest() : SceneFixture(GameAssetRoot()) {}
};

TEST_F(PaymentAreaTemplateTest, TagsShowEachPriceWithItsIconAndTheRingStartsFull) {
    const RawMaterial* coin = world.assets().Load<RawMaterial>("materials/Coin").value();
    const RawMaterial* wood = world.assets().Load<RawMaterial>("materials/Wood").value();
    for (const char* path : {"templates/world/PaymentArea", "templates/world/PaymentArea2"}) {
        SCOPED_TRACE(path);
        GameObject& shop = world.CreateObject("Shop");
        auto& u = shop.AddComponent<UnlockableController>();
        u.priceForUnlocks = {{coin, 12}, {wood, 3}};
        auto tpl = world.assets().LoadTemplate(path);
        ASSERT_TRUE(tpl.ok()) << tpl.error();
        GameObject& area = world.Instantiate(*tpl.value(), &shop);
        auto& pay = *area.GetComponent<UnlockController>();
        EXPECT_EQ(pay.unlockableController.get(), &u);
        const size_t tags = std::string(path).ends_with("2") ? 2 : 1;
        ASSERT_EQ(pay.priceTexts.size(), tags);
        ASSERT_EQ(pay.rawMaterialIcons.size(), tags);
        EXPECT_EQ(pay.priceTexts[0]->text, "12");
        EXPECT_EQ(pay.rawMaterialIcons[0]->sprite, coin->icon);
        if (tags == 2) {
            EXPECT_EQ(pay.priceTexts[1]->text, "3");
            EXPECT_EQ(pay.rawMaterialIcons[1]->sprite, wood->icon);
        }
        EXPECT_NE(pay.materialFlowUi, nullptr);
        // The spent part is drawn over a full ring, so what is left to pay shows as the
        // ring that remains: nothing is spent at 360.
        ASSERT_TRUE(pay.fillSprite);
        EXPECT_EQ(pay.fillSprite->material.GetInt("_Arc2"), 360);
        auto* ring = area.Find("Ring")->GetComponent<SpriteRenderer>();
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->sprite, pay.fillSprite->sprite);
        EXPECT_GT(pay.fillSprite->sortingOrder, ring->sortingOrder);
        auto* volume = area.GetComponent<BoxCollider>();
        ASSERT_NE(volume, nullptr);
        EXPECT_TRUE(volume->isTrigger);
        world.Destroy(&shop);
        Frames(1);
    }
}

}  // namespace
}  // namespace tw::test
