// A save stopped after any step of its write leaves the old or the new record whole, and
// the next start loads it and clears what the stopped write left behind; a frame's saves
// stopped at any step of their commit come back at the next start as the whole frame before
// it or the whole frame itself, never a mixture.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include <string>

#include "game/flow/GameDataController.h"
#include "game/state/SaveFormat.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Journal.h"
#include "platform/storage/Storage.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

WriteStep g_stopAfter = WriteStep::Create;

void StopHere(WriteStep step) {
    if (step == g_stopAfter)
        ::_exit(0);  // as abrupt as a kill: no destructors, no flushing of our own
}

std::vector<uint8_t> Record(int32_t level, int32_t wood) {
    Models::GameData g;
    g.TotalLevel = level;
    g.Materials.Set(MaterialType::Wood, wood);
    return EncodeGameData(g);
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& p) {
    auto bytes = ReadWholeFile(p);
    return bytes ? bytes.value() : std::vector<uint8_t>{};
}

size_t TemporaryFiles(const std::filesystem::path& dir) {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().ends_with(".tmp"))
            ++n;
    return n;
}

TEST(SaveCrashTest, AStopAfterEachWriteStepLeavesAWholeRecordThatTheNextStartLoads) {
    struct Case {
        WriteStep step;
        const char* name;
        bool newRecordOnDisk;
    };
    const Case cases[] = {{WriteStep::Create, "create", false},
                          {WriteStep::Write, "write", false},
                          {WriteStep::Flush, "flush", false},
                          {WriteStep::Rename, "rename", true},
                          {WriteStep::FolderFlush, "folder flush", true}};
    const std::vector<uint8_t> oldRecord = Record(1, 5), newRecord = Record(2, 9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder data;
        const auto file = data.path() / "GameData.save";
        ASSERT_TRUE(WriteFileAtomically(file, oldRecord).ok());

        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_stopAfter = c.step;
            SetWriteStepHook(StopHere);
            (void)WriteFileAtomically(file, newRecord);
            ::_exit(3);  // the stop never came
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "stopped at another point";

        EXPECT_EQ(FileBytes(file), c.newRecordOnDisk ? newRecord : oldRecord);
        EXPECT_EQ(TemporaryFiles(data.path()), c.newRecordOnDisk ? 0u : 1u);

        // The next start: the game-data controller of the boot scene loads the record.
        {
            WorldSettings s;
            s.assetRoot = GameAssetRoot();
            s.dataRoot = data.path();
            World world(s);
            ASSERT_TRUE(world.LoadSceneNow("Start").ok());
            ASSERT_TRUE(GameDataController::Instance);
            const Models::GameData& g = GameDataController::Instance->GameData;
            EXPECT_EQ(g.TotalLevel, c.newRecordOnDisk ? 2 : 1);
            EXPECT_EQ(g.GetMaterialCount(MaterialType::Wood), c.newRecordOnDisk ? 9 : 5);
            EXPECT_EQ(TemporaryFiles(data.path()), 0u) << "the stopped write's file was kept";
            EXPECT_FALSE(std::filesystem::exists(data.path() / "rejected"));
        }
    }
}

WriteStep g_killAt = WriteStep::Journal;
int g_killOrdinal = 1;  // the k-th time that step runs

void KillAtOrdinal(WriteStep step) {
    if (step == g_killAt && --g_killOrdinal == 0)
        ::_exit(0);
}

std::vector<uint8_t> Text(const std::string& s) {
    return {s.begin(), s.end()};
}

// The coins of one frame's files: a paying frame moves coins from the ledger into a tile's
// price, a pay-out frame from a finished grave's debt into the ledger; both keep the sum.
struct Frame {
    const char* name;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> before, after;
    // Coins held plus coins in the frame's other file, from the files after the next start.
    int32_t (*coins)(const std::filesystem::path& data);
};

int32_t Ledger(const std::filesystem::path& data) {
    auto record = DecodeGameData(FileBytes(data / "GameData.save"));
    EXPECT_TRUE(record.ok()) << record.error();
    return record ? record.value().GetMaterialCount(MaterialType::Coin) : -1000;
}

std::vector<uint8_t> Ledger(int32_t coins) {
    Models::GameData g;
    g.Materials.Set(MaterialType::Coin, coins);
    return EncodeGameData(g);
}

std::vector<uint8_t> Tile(int32_t paid, bool open) {
    return EncodeSavedGame(SavedGameRecord{open, std::vector<int32_t>{paid}});
}

std::vector<uint8_t> Grave(GraveState state) {
    return EncodeSaveGrave(SaveGraveRecord{state, 100});
}

TEST(SaveCrashTest, AFrameKilledAtAnyStepOfItsCommitComesBackWholeOrNotAtAll) {
    const Frame frames[] = {
        {"a paying frame: the tile takes the last 5 coins and opens",
         {{"/Land_38.save", Tile(5, false)}, {"/GameData.save", Ledger(5)}},
         {{"/Land_38.save", Tile(10, true)}, {"/GameData.save", Ledger(0)}},
         [](const std::filesystem::path& data) {
             auto tile = DecodeSavedGame(FileBytes(data / "Land_38.save"));
             EXPECT_TRUE(tile.ok()) << tile.error();
             return Ledger(data) + (tile ? (*tile.value().PaidMaterials)[0] : -1000);
         }},
        {"a pay-out frame: the grave's 5 coins land and its debt is settled",
         {{"/GravePayouts.json", Text(R"({"owed":{"Land_32_0":5}})"
                                      "\n")},
          {"/Land_32_0.save", Grave(GraveState::fullyCompleted)},
          {"/GameData.save", Ledger(7)}},
         {{"/GravePayouts.json", Text(R"({"owed":{}})"
                                      "\n")},
          {"/GameData.save", Ledger(12)}},
         [](const std::filesystem::path& data) {
             const std::vector<uint8_t> owed = FileBytes(data / "GravePayouts.json");
             return Ledger(data) + (owed == Text(R"({"owed":{}})"
                                                 "\n")
                                        ? 0
                                        : 5);
         }},
    };
    for (const Frame& frame : frames) {
        // Every step of the commit, each as often as it runs: the journal record, then
        // before (Flush) and after (Rename) each file's rename, the folder's flush and the
        // emptied journal.
        const size_t n = frame.after.size();
        std::vector<std::pair<WriteStep, int>> kills = {{WriteStep::Journal, 1}};
        for (int i = 1; i <= static_cast<int>(n); ++i) {
            kills.push_back({WriteStep::Flush, i});
            kills.push_back({WriteStep::Rename, i});
        }
        kills.push_back({WriteStep::FolderFlush, 1});
        kills.push_back({WriteStep::Emptied, 1});
        for (const auto& [step, ordinal] : kills) {
            SCOPED_TRACE(std::string(frame.name) + ", killed at step " +
                         std::to_string(static_cast<int>(step)) + " #" + std::to_string(ordinal));
            TempFolder data;
            for (const auto& [name, bytes] : frame.before)
                ASSERT_TRUE(DataFolder(data.path()).Write(name, bytes).ok());
            const int32_t coinsBefore = frame.coins(data.path());

            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                World world(WorldSettings{GameAssetRoot(), data.path(), {}, 1});
                Storage& storage = world.System<Storage>();
                g_killAt = step;
                g_killOrdinal = ordinal;
                SetWriteStepHook(KillAtOrdinal);
                for (const auto& [name, bytes] : frame.after)
                    (void)storage.Save(name, bytes);
                storage.EndFrame();
                storage.Flush();
                ::_exit(3);  // the kill never came
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not killed there";

            // The next start, before anything reads a file, finishes what the record holds.
            {
                World world(WorldSettings{GameAssetRoot(), data.path(), {}, 1});
                world.System<Storage>();
            }
            for (const auto& [name, bytes] : frame.after)
                EXPECT_EQ(FileBytes(data.path() / name.substr(1)), bytes)
                    << name << ": the journal record was complete, so the whole frame is back";
            EXPECT_EQ(frame.coins(data.path()), coinsBefore) << "no coin made or lost";
            EXPECT_EQ(TemporaryFiles(data.path()), 0u);
            EXPECT_EQ(std::filesystem::file_size(data.path() / ".tw-journal"), 0u);
        }
        // Killed while the record itself was being written: the frame before stays whole.
        SCOPED_TRACE(std::string(frame.name) + ", killed inside the journal's write");
        TempFolder data;
        for (const auto& [name, bytes] : frame.before)
            ASSERT_TRUE(DataFolder(data.path()).Write(name, bytes).ok());
        std::vector<FileSave> files;
        for (const auto& [name, bytes] : frame.after)
            files.push_back({name, bytes});
        const std::vector<uint8_t> record = EncodeJournalRecord(files);
        for (size_t cut : {size_t{1}, record.size() / 2, record.size() - 1}) {
            ASSERT_TRUE(WriteFileAtomically(data.path() / ".tw-journal",
                                            std::span<const uint8_t>(record.data(), cut))
                            .ok());
            ::testing::internal::CaptureStderr();
            {
                World world(WorldSettings{GameAssetRoot(), data.path(), {}, 1});
                world.System<Storage>();
            }
            const std::string said = ::testing::internal::GetCapturedStderr();
            EXPECT_NE(said.find("never complete"), std::string::npos) << said;
            for (const auto& [name, bytes] : frame.before)
                EXPECT_EQ(FileBytes(data.path() / name.substr(1)), bytes) << name;
        }
    }
}

}  // namespace
}  // namespace tw::test
