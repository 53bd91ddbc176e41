// Boot and the game-data controller: loading, saving, guidance ids, the loading bar, the
// scene switch, duplicates, and what happens to a save file the reader rejects.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>

#include "game/flow/GameDataController.h"
#include "game/state/SaveFormat.h"
#include "platform/storage/Storage.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Boots the game's own assets in a World and checks the controller from two sides: the record it
// holds in memory and the files it leaves in the data folder. The record is read while the scene
// loads, so a test that needs a file there plants it before calling Boot, and frames run only
// where timing matters. The controller is reached through the static Instance. A save file takes
// one of three paths: it is loaded, moved into rejected/ with saving still allowed, or left in
// place with saving blocked.
class GameDataControllerTest : public SceneFixture {
protected:
    GameDataControllerTest() : SceneFixture(GameAssetRoot()) {}

    DataFolder& folder() { return world.System<Storage>().folder(); }
    GameDataController& Boot() {
        Status s = world.LoadSceneNow("Start");
        EXPECT_TRUE(s.ok()) << s.error();
        EXPECT_TRUE(GameDataController::Instance);
        return *GameDataController::Instance;
    }
    // Goes straight to the folder and past the controller, so saveCount does not move. It returns
    // void because ASSERT_TRUE can only be used in a void function.
    void WriteRecord(const Models::GameData& record) {
        ASSERT_TRUE(folder().Write(GameDataController::kSaveName, EncodeGameData(record)).ok());
    }
};

TEST_F(GameDataControllerTest, FirstRunBuildsTheFreshLedgerAndWritesNothing) {
    GameDataController& gdc = Boot();
    const auto& entries = gdc.GameData.Materials.Entries();
    // The order is part of the check, since entries are compared index by index. A material
    // inserted in the middle fails here even if its count is 0.
    const std::vector<MaterialType> expected = {
        MaterialType::Wood,      MaterialType::Stone,        MaterialType::Coffin,
        MaterialType::TombStone, MaterialType::Coffin_Empty, MaterialType::Coin,
        MaterialType::Corpse,    MaterialType::Marble,       MaterialType::Lumber};
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(entries[i].kind, expected[i]);
        EXPECT_EQ(entries[i].count, 0);
    }
    EXPECT_FALSE(gdc.GameData.completedGuidances.has_value());
    EXPECT_TRUE(gdc.GameData.firstSpawn);
    // Sixty frames are half of the two seconds before the boot scene is left, so this covers the
    // Start scene alone.
    Frames(60);
    EXPECT_FALSE(folder().Exists(GameDataController::kSaveName))
        << "nothing is written before the first save";
}

TEST_F(GameDataControllerTest, LoadsTheSavedRecord) {
    Models::GameData saved;
    // In a fresh ledger Coin comes sixth. Saving it alone lets the check on the first entry tell
    // the saved order from the fresh one.
    saved.Materials.Set(MaterialType::Coin, 42);
    saved.walkTutorial = true;
    WriteRecord(saved);
    GameDataController& gdc = Boot();
    EXPECT_EQ(gdc.GameData.GetMaterialCount(MaterialType::Coin), 42);
    EXPECT_TRUE(gdc.GameData.walkTutorial);
    // Materials the old record lacked are there for direct reads, after the saved ones.
    EXPECT_EQ(gdc.GameData.Materials.Entries().front().kind, MaterialType::Coin);
    EXPECT_TRUE(gdc.GameData.Materials.Contains(MaterialType::Lumber));
}

TEST_F(GameDataControllerTest, RejectedFileIsMovedAsideAndTheFreshRecordUsed) {
    const std::vector<uint8_t> garbage = {0,   1,   2,   3,   'n', 'o', 't',
                                          ' ', 'a', ' ', 's', 'a', 'v', 'e'};
    ASSERT_TRUE(folder().Write(GameDataController::kSaveName, garbage).ok());
    ::testing::internal::CaptureStderr();
    GameDataController& gdc = Boot();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("GameData.save"), std::string::npos) << said;
    // One newline means the player gets a single line about the file, not one from each layer that
    // saw it fail.
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(gdc.GameData.Materials.Size(), 9u);
    EXPECT_FALSE(folder().Exists(GameDataController::kSaveName));
    // The player's bytes are kept, untouched, beside the saves.
    bool kept = false;
    // The name given to the moved file is not fixed here, so the search goes by content: some file
    // in rejected/ must hold exactly the bytes planted above.
    for (auto& e : std::filesystem::directory_iterator(folder().Root() / "rejected")) {
        auto bytes = ReadWholeFile(e.path());
        kept |= bytes.ok() && bytes.value() == garbage;
    }
    EXPECT_TRUE(kept);
    // A rejected file does not block saving. The absence of the save had to be checked before this
    // call, which creates it again.
    gdc.SaveGame();
    EXPECT_TRUE(folder().Exists(GameDataController::kSaveName));
}

TEST_F(GameDataControllerTest, ACountBelowZeroRefusesTheRecordLikeADamagedFile) {
    Models::GameData saved;
    saved.Materials.Set(MaterialType::Coin, 42);
    // The file itself is well formed and only this value is refused. Coin and AxeUnlocked are set
    // so the checks below can show that the whole record is dropped, not just the Wood entry.
    saved.Materials.Set(MaterialType::Wood, -1);
    saved.AxeUnlocked = true;
    WriteRecord(saved);
    ::testing::internal::CaptureStderr();
    GameDataController& gdc = Boot();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("GameData.save: field Materials.Wood: -1 is below 0; kept as "),
              std::string::npos)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(gdc.GameData.GetMaterialCount(MaterialType::Coin), 0) << "the fresh record";
    EXPECT_FALSE(gdc.GameData.AxeUnlocked);
    EXPECT_FALSE(folder().Exists(GameDataController::kSaveName)) << "moved into rejected/";
}

TEST_F(GameDataControllerTest, HugeFileIsMovedAsideWithoutBeingRead) {
    // Sparse: a start-up that read it whole would need 64 GiB.
    const std::filesystem::path save = folder().Root() / "GameData.save";
    std::ofstream(save).put('x');
    // 64 times 2^30 bytes is 64 GiB. The ull suffix matters because the shift would overflow an
    // int.
    std::filesystem::resize_file(save, 64ull << 30);
    ::testing::internal::CaptureStderr();
    GameDataController& gdc = Boot();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("more than the"), std::string::npos) << said;
    EXPECT_EQ(gdc.GameData.Materials.Size(), 9u);
    EXPECT_FALSE(std::filesystem::exists(save));
    // An oversized file counts as rejected, not as unreadable, so later saves go ahead.
    EXPECT_FALSE(gdc.savingBlocked());
    std::filesystem::remove_all(folder().Root() / "rejected");
}

TEST_F(GameDataControllerTest, UnreadableFileIsLeftInPlaceAndNeverSavedOver) {
    // A FIFO in the save's place: reading it would hang start-up, and it is no damaged save.
    const std::filesystem::path save = folder().Root() / "GameData.save";
    ASSERT_EQ(::mkfifo(save.c_str(), 0644), 0);
    ::testing::internal::CaptureStderr();
    GameDataController& gdc = Boot();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("will not save it"), std::string::npos) << said;
    EXPECT_TRUE(gdc.savingBlocked());
    EXPECT_EQ(gdc.GameData.Materials.Size(), 9u) << "the run plays a fresh record";
    gdc.GameData.AddMaterial(MaterialType::Coin, 5);
    gdc.SaveGame();
    // The next checks look at the disk directly, so pending writes have to finish first. Otherwise
    // the FIFO could still be there merely because a write had not reached it yet.
    world.System<Storage>().Flush();
    EXPECT_TRUE(std::filesystem::is_fifo(save)) << "left where it is, not written over";
    EXPECT_FALSE(std::filesystem::exists(folder().Root() / "rejected"));
}

TEST_F(GameDataControllerTest, GuidanceIdsAreRecordedOnceAndSavedOnce) {
    GameDataController& gdc = Boot();
    EXPECT_FALSE(gdc.IsGuidanceCompleted("intro"));
    EXPECT_FALSE(gdc.GameData.completedGuidances.has_value()) << "asking creates nothing";

    // The result tells whether the id was known before the call: false the first time, which also
    // records and saves it, then true.
    EXPECT_FALSE(gdc.CheckGuidanceAndMarkCompleted("intro"));
    EXPECT_EQ(gdc.saveCount(), 1);
    EXPECT_TRUE(gdc.CheckGuidanceAndMarkCompleted("intro"));
    EXPECT_EQ(gdc.saveCount(), 1) << "a known id does not save";
    EXPECT_FALSE(gdc.CheckGuidanceAndMarkCompleted("Intro")) << "ids compare case-sensitively";
    ASSERT_TRUE(gdc.GameData.completedGuidances.has_value());
    EXPECT_EQ(gdc.GameData.completedGuidances->Ids(), (std::vector<std::string>{"intro", "Intro"}));

    // Read back from the folder to show that the second id was saved too, not just added in
    // memory.
    auto onDisk = DecodeGameData(folder().Read(GameDataController::kSaveName).value());
    ASSERT_TRUE(onDisk.ok()) << onDisk.error();
    EXPECT_TRUE(onDisk->completedGuidances->Contains("Intro"));
}

TEST(LoadingBarTest, FillsToTwoAfterSixtyFramesAtThirtyFpsThenStays) {
    // A scene other than the boot scene, so the bar outlives the two seconds.
    TempFolder data;
    WorldSettings settings;
    settings.assetRoot = TestAssetRoot();
    settings.dataRoot = data.path();
    World world(settings);
    ASSERT_TRUE(world.LoadSceneNow("LoadingBar").ok()) << world.sceneLoadError();
    GameDataController& gdc = *GameDataController::Instance;
    Slider& bar = *gdc.LoadingProgress;
    // At 1/30 s a frame, 59 frames make about 1.97 s, just short of full; the sixtieth reaches 2 s
    // and clears Progress.
    for (int i = 0; i < 59; ++i)
        world.Frame(1.0f / 30.0f);
    EXPECT_LT(bar.value(), 2.0f);
    EXPECT_TRUE(gdc.Progress);
    world.Frame(1.0f / 30.0f);
    EXPECT_FLOAT_EQ(bar.value(), 2.0f);
    EXPECT_FALSE(gdc.Progress);
    for (int i = 0; i < 10; ++i)
        world.Frame(1.0f / 30.0f);
    EXPECT_EQ(bar.value(), 2.0f) << "exactly 2, and no further";
}

TEST_F(GameDataControllerTest, BootSwitchesToTheGameSceneAfterTwoSecondsAndSurvives) {
    GameDataController& gdc = Boot();
    // A Ref turns false once its object is destroyed, so it can be tested after the scene change,
    // when a plain reference might dangle.
    Ref<GameDataController> ref(&gdc);
    EXPECT_EQ(world.targetFrameRate, 60);
    // 119 frames and then one more pin the switch to frame 120, which is two seconds at 60 frames
    // a second.
    Frames(119);
    EXPECT_EQ(world.activeSceneName(), "Start");
    Frames(1);
    EXPECT_EQ(world.activeSceneName(), GameDataController::kGameScene);
    EXPECT_TRUE(ref) << "the controller survives the scene change";
    EXPECT_EQ(GameDataController::Instance.get(), ref.get());
}

TEST_F(GameDataControllerTest, LaterDuplicateRemovesItselfAndLeavesInstance) {
    GameDataController& first = Boot();
    auto& other = world.CreateObject("Duplicate");
    // Taken before the frame that destroys the object, since `other` must not be used afterwards.
    // The whole object goes, not only the added component.
    Ref<GameObject> dupObject(&other);
    other.AddComponent<GameDataController>();
    EXPECT_EQ(GameDataController::Instance.get(), &first);
    Frames(1);
    EXPECT_FALSE(dupObject);
    EXPECT_EQ(GameDataController::Instance.get(), &first);
}

TEST_F(GameDataControllerTest, WipeDeletesEveryFileButKeepsTheRecordInMemory) {
    GameDataController& gdc = Boot();
    gdc.GameData.AddMaterial(MaterialType::Wood, 3);
    gdc.SaveGame();
    // A file the controller did not write itself, so an empty list below proves that the wipe
    // covers the folder and not just GameData.save.
    ASSERT_TRUE(folder().Write("/Land_0.save", std::vector<uint8_t>{1}).ok());
    gdc.RemoveAllGame();
    EXPECT_TRUE(folder().List().empty());
    EXPECT_EQ(gdc.GameData.GetMaterialCount(MaterialType::Wood), 3);
    // Wiping does not block saving: the record still in memory can be written out again.
    gdc.SaveGame();
    EXPECT_TRUE(folder().Exists(GameDataController::kSaveName));
}

}  // namespace
}  // namespace tw::test
