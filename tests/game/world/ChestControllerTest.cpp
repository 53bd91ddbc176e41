// Chests: paying for one opens its lid, raises and spins the reward, hands the worker the
// tool and hides the chest; the tool is owned for good from the moment of payment, and a
// chest opened once never runs its sequence again.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "game/state/SaveFormat.h"
#include "game/world/ChestController.h"
#include "game/world/ChestLid.h"
#include "game/world/UnlockableChestController.h"
#include "platform/feedback/FeedbackPlayer.h"
#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Journal.h"
#include "platform/storage/Storage.h"

#include <algorithm>
#include <mutex>
#include "tests/game/world/UnlockFixture.h"

namespace tw::test {
namespace {

using Status = UnlockableController::Status;

class ChestControllerTest : public UnlockFixture {
protected:
    GameObject& Chest() { return *chest_; }
    ChestController& Reward() { return *chest_->GetComponent<ChestController>(); }
    UnlockableChestController& Lock() { return *chest_->GetComponent<UnlockableChestController>(); }
    void StartWithChest(const std::function<void()>& edit = {}) {
        Start(edit);
        chest_ = world->Find("/Chest");
    }
    /// Pays the chest's 3 coins and stops in the frame it opens.
    void PayChest() {
        Give(MaterialType::Coin, 10);
        EnterAndWaitForFirstPayment("/Chest", MaterialType::Coin);
        for (int i = 0; i < 10 && Lock().status != Status::Unlocked; ++i)
            Frames(1);
        ASSERT_EQ(Lock().status, Status::Unlocked);
    }

private:
    GameObject* chest_ = nullptr;
};

TEST_F(ChestControllerTest, PayingOpensTheLidRaisesTheRewardAndHandsOverTheShovelOnce) {
    StartWithChest();
    GameObject& model = *Chest().Find("Reward");
    EXPECT_FALSE(model.activeSelf()) << "hidden at the first frame";
    EXPECT_FALSE(gdc->GameData.ShovelUnlocked);

    PayChest();
    // The frame of payment: the lid starts to open, the effects show, and the shovel is the
    // worker's on disk already, together with the chest's own record.
    EXPECT_TRUE(Reward().unlocked);
    EXPECT_TRUE(Lock()._animator->GetCurrentAnimatorStateInfo(0).IsName("Chest-Open"));
    EXPECT_TRUE(Chest().Find("Effects")->activeSelf());
    EXPECT_TRUE(gdc->GameData.ShovelUnlocked);
    EXPECT_TRUE(GameOnDisk().ShovelUnlocked);
    EXPECT_TRUE(OnDisk("Chest_3").Unlocked);
    EXPECT_EQ(gdc->GameData.TotalLevel, 1);

    // 0.4 s later the reward appears at zero scale; by 0.7 s it stands at movePos in full size.
    Step(0.35);
    EXPECT_FALSE(model.activeSelf());
    Step(0.1);
    EXPECT_TRUE(model.activeSelf());
    EXPECT_LT(model.localScale.x, 1.5f);
    EXPECT_NEAR(world->Find("/Chest")->GetComponent<ChestLid>()->openness(), 1.0f, 0.05f)
        << "the lid is fully open by the end of Chest-Open";
    Step(0.3);
    EXPECT_NEAR(model.localPosition.y, 6.0f, 1e-4);
    EXPECT_NEAR(model.localScale.x, 2.0f, 1e-4) << "back to its own scale";
    // It spins about its up axis until 1.5 s.
    const Quat a = model.localRotation;
    Step(0.2);
    EXPECT_GT(std::abs(glm::dot(a, model.localRotation) - 1.0f), 1e-4f);

    // Removed at 1.8 s; the worker is handed the tool with the item feedback.
    Ref<GameObject> reward(&model);
    Step(0.8);
    EXPECT_TRUE(reward) << "still there at 1.75 s";
    Step(0.1);
    EXPECT_FALSE(reward) << "the reward model is gone";
    EXPECT_TRUE(world->Find("/Feedbacks/ItemGet")->GetComponent<FeedbackPlayer>()->IsPlaying());

    // The chest punches and is hidden at about 3.15 s.
    Step(1.2);
    EXPECT_TRUE(Chest().activeSelf());
    Step(0.2);
    EXPECT_FALSE(Chest().activeSelf());
    EXPECT_TRUE(GameOnDisk().ShovelUnlocked);

    // Never again: the next start hides the chest at once and runs nothing.
    Restart();
    auto* chest = world->FindObjectOfType<ChestController>(true);
    ASSERT_NE(chest, nullptr);
    EXPECT_FALSE(chest->gameObject().activeSelf());
    EXPECT_FALSE(chest->unlocked) << "the sequence did not start";
    EXPECT_TRUE(gdc->GameData.ShovelUnlocked) << "the tool comes from the game record";
    EXPECT_EQ(gdc->GameData.TotalLevel, 1);
}

TEST(ChestLidTest, TheLidModelHingesAtItsBackAndTheOpenAngleLiftsItsFront) {
    const MeshLibrary& lib = MeshLibrary::Instance();
    const MeshData& lid = lib.Get(lib.Find("chest_lid"));
    const MeshData& base = lib.Get(lib.Find("chest_base"));
    EXPECT_NEAR(lid.boundsMax.z, 0, 0.01f) << "the origin is the back edge";
    EXPECT_NEAR(lid.boundsMin.z, base.boundsMin.z - base.boundsMax.z, 0.03f) << "it spans the base";
    EXPECT_NEAR(lid.boundsMin.y, 0, 1e-3f);
    const ChestLid defaults;
    const Vec3 front = Euler(Vec3(defaults.openAngle, 0, 0)) * Vec3(0, 0, lid.boundsMin.z);
    EXPECT_GT(front.y, 0.5f) << "the front swings up, not into the chest";
    EXPECT_GT(front.z, -0.1f) << "and back over the hinge";
}

// Every commit's journal record, as the writer flushes it.
std::mutex gRecordsMutex;
std::vector<std::vector<FileSave>> gRecords;
std::filesystem::path gJournal;

void KeepRecords(WriteStep step) {
    if (step != WriteStep::Journal)
        return;
    auto bytes = ReadWholeFile(gJournal, kMaxJournalBytes);
    if (!bytes)
        return;
    JournalContent content = DecodeJournal(bytes.value());
    std::lock_guard lock(gRecordsMutex);
    if (!content.records.empty())
        gRecords.push_back(std::move(content.records.back()));
}

// The tool is granted in the frame of payment, and that frame reaches the disk as one
// commit: no commit says the chest is open without saying the tool is owned, so no kill
// can keep an open chest without its tool.
TEST_F(ChestControllerTest, TheCommitThatRecordsTheChestOpenHoldsTheTool) {
    gJournal = data.path() / ".tw-journal";
    gRecords.clear();
    SetWriteStepHook(KeepRecords);
    StartWithChest();
    PayChest();
    world->System<Storage>().Flush();
    SetWriteStepHook(nullptr);
    std::lock_guard lock(gRecordsMutex);
    int opened = 0;
    for (const auto& record : gRecords) {
        auto chest = std::find_if(record.begin(), record.end(),
                                  [](const FileSave& f) { return f.name == "/Chest_3.save"; });
        if (chest == record.end() || !DecodeSavedGame(chest->bytes).value().Unlocked)
            continue;
        ++opened;
        auto game = std::find_if(record.begin(), record.end(),
                                 [](const FileSave& f) { return f.name == "/GameData.save"; });
        ASSERT_NE(game, record.end()) << "the chest opened in a commit without the game record";
        EXPECT_TRUE(DecodeGameData(game->bytes).value().ShovelUnlocked);
    }
    EXPECT_EQ(opened, 1) << "the chest is recorded open once";
}

TEST_F(ChestControllerTest, AGameClosedDuringTheRewardKeepsTheTool) {
    StartWithChest();
    PayChest();
    Step(0.5);  // the reward is still rising: the game is closed here
    Restart();
    EXPECT_TRUE(gdc->GameData.ShovelUnlocked);
    auto* chest = world->FindObjectOfType<ChestController>(true);
    EXPECT_FALSE(chest->gameObject().activeSelf());
}

// An open chest on disk means its tool is owned: beside a game record that is gone or
// damaged (set aside, a fresh one played), the tool comes back at the next start.
TEST_F(ChestControllerTest, AnOpenChestGivesItsToolBackToAFreshOrDamagedGameRecord) {
    const std::filesystem::path record = data.path() / "GameData.save";
    struct Damage {
        const char* what;
        std::function<void()> apply;
        bool saved;  // false: a file the game cannot read at all is never saved over
    };
    const Damage damage[] = {
        {"gone", [&] { std::filesystem::remove(record); }, true},
        {"truncated", [&] { std::filesystem::resize_file(record, 40); }, true},
        {"random bytes",
         [&] { std::ofstream(record, std::ios::binary | std::ios::trunc) << "not a save stream"; },
         true},
        {"a FIFO",
         [&] {
             std::filesystem::remove(record);
             ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
         },
         false},
        {"a folder",
         [&] {
             std::filesystem::remove(record);
             std::filesystem::create_directory(record);
         },
         false},
    };
    for (size_t i = 0; i < std::size(damage); ++i) {
        SCOPED_TRACE(damage[i].what);
        if (!damage[i].saved)
            std::filesystem::remove_all(record);  // the last case's FIFO or folder
        WipeData();
        StartWithChest();
        PayChest();
        Step(3.5);  // the whole reward
        world->System<Storage>().Flush();
        world.reset();
        damage[i].apply();
        testing::internal::CaptureStderr();
        Start();
        testing::internal::GetCapturedStderr();
        auto* chest = world->FindObjectOfType<UnlockableChestController>(true);
        ASSERT_NE(chest, nullptr);
        EXPECT_EQ(chest->status, Status::Unlocked);
        EXPECT_TRUE(gdc->GameData.ShovelUnlocked) << "the open chest's tool";
        EXPECT_FALSE(gdc->GameData.AxeUnlocked) << "and nothing else";
        if (damage[i].saved) {
            EXPECT_TRUE(GameOnDisk().ShovelUnlocked) << "saved with it";
        }
    }
    std::filesystem::remove_all(record);
}

TEST_F(ChestControllerTest, AChestWithoutAToolOrWithoutARewardModelGivesNothing) {
    StartWithChest([&] {
        world->Find("/Chest")->GetComponent<ChestController>()->showTool =
            ChestController::ToolType::None;
    });
    PayChest();
    Step(3.3);
    EXPECT_FALSE(Chest().activeSelf()) << "the sequence still runs to its end";
    EXPECT_FALSE(gdc->GameData.AxeUnlocked || gdc->GameData.HammerUnlocked ||
                 gdc->GameData.PickaxeUnlocked || gdc->GameData.ShovelUnlocked);

    WipeData();
    StartWithChest(
        [&] { world->Find("/Chest")->GetComponent<ChestController>()->chestModel.reset(); });
    PayChest();
    EXPECT_TRUE(Lock()._animator->GetCurrentAnimatorStateInfo(0).IsName("Chest-Open"));
    Step(3.3);
    EXPECT_FALSE(Reward().unlocked);
    EXPECT_TRUE(Chest().activeSelf()) << "no sequence: the open chest stays";
    EXPECT_FALSE(gdc->GameData.ShovelUnlocked);
}

// The game's chest, as a level designer places it.
class ChestTemplateTest : public SceneFixture {
protected:
    ChestTemplateTest() : SceneFixture(GameAssetRoot()) {}
};

TEST_F(ChestTemplateTest, TheChestGivesTheShovelOpensItsLidAndHidesItsPaymentAreaWhenOpen) {
    auto tpl = world.assets().LoadTemplate("templates/world/Chest");
    ASSERT_TRUE(tpl.ok()) << tpl.error();
    GameObject& chest = world.Instantiate(*tpl.value());
    auto& lock = *chest.GetComponent<UnlockableChestController>();
    auto& reward = *chest.GetComponent<ChestController>();
    EXPECT_EQ(lock.unlockType, UnlockableController::UnlockType::Chest);
    EXPECT_EQ(reward.showTool, ChestController::ToolType::Shovel);
    ASSERT_TRUE(reward.chestModel);
    EXPECT_EQ(reward.chestModel->parent(), &chest);
    EXPECT_TRUE(lock._animator && lock._animator->HasState(0, "Chest-Open"));
    ASSERT_NE(lock.GetComponent<ChestLid>(), nullptr);
    ASSERT_TRUE(lock.GetComponent<ChestLid>()->lid);
    EXPECT_EQ(lock.GetComponent<ChestLid>()->lid->GetComponent<MeshRenderer>()->model.str(),
              "chest_lid");
    auto* area = chest.GetComponentInChildren<UnlockController>(true);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->unlockableController.get(), &lock);
    bool areaIsLockedModel = false;
    for (const Ref<GameObject>& m : lock.lockedModels)
        areaIsLockedModel |= m.get() == &area->gameObject();
    EXPECT_TRUE(areaIsLockedModel) << "an open chest takes no more payments";
    EXPECT_EQ(chest.GetChild(0).name, "Body") << "the first child punches at the end";
}

}  // namespace
}  // namespace tw::test
