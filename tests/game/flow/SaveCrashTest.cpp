// A save stopped after any step of its write leaves the old or the new record whole, and
// the next start loads it and clears what the stopped write left behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "game/flow/GameDataController.h"
#include "game/state/SaveFormat.h"
#include "platform/storage/DataFolder.h"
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

}  // namespace
}  // namespace tw::test
