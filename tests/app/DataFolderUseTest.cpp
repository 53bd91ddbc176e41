// The game and its data folder as a player's machine sees them: a second game on a folder in
// use is refused before it touches anything there, while the save tool still reads it; and a
// run whose saves cannot reach the disk says so in a few lines and exits 3 naming the files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "platform/storage/DataFolder.h"
#include "platform/storage/FolderLock.h"
#include "platform/storage/Journal.h"
#include "support/RunCommand.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every entry under `dir`, with its inode and modification time, to see that nothing moved.
std::map<std::string, std::pair<ino_t, long long>> Snapshot(const fs::path& dir) {
    std::map<std::string, std::pair<ino_t, long long>> out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        struct stat st;
        if (::lstat(e.path().c_str(), &st) == 0)
            out[fs::relative(e.path(), dir).string()] = {
                st.st_ino,
                static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
    }
    return out;
}

std::string GameCommand(const fs::path& data, const std::string& frames) {
    return std::string("'") + TW_GAME_EXE + "' --headless --frames " + frames + " --assets '" +
           GameAssetRoot().string() + "' --data-dir '" + data.string() + "'";
}

TEST(DataFolderUseTest, AGameOnAFolderInUseIsRefusedBeforeItTouchesAnything) {
    TempFolder data;
    // What a start would act on: a journal record to apply, the temporary file of a write
    // whose process is gone, and a damaged save to move aside.
    const std::vector<FileSave> record = {{"/Land_0.save", {1, 2, 3}}};
    ASSERT_TRUE(WriteFileAtomically(data.path() / ".tw-journal", EncodeJournalRecord(record)));
    std::ofstream(data.path() / ".tw-write-999999999-1.tmp") << "half a save";
    std::ofstream(data.path() / "GameData.save") << "not a record";
    const auto before = Snapshot(data.path());
    {
        // Held as a running game holds it.
        auto lock = FolderLock::Acquire(data.path());
        ASSERT_TRUE(lock.ok()) << lock.error();
        const CommandRun second = RunCommand(GameCommand(data.path(), "200"));
        EXPECT_EQ(second.status, 2) << second.out;
        EXPECT_NE(second.out.find(data.path().string() + " is in use"), std::string::npos)
            << second.out;
        EXPECT_EQ(std::count(second.out.begin(), second.out.end(), '\n'), 1) << second.out;
        EXPECT_EQ(Snapshot(data.path()), before) << "the refused game changed the folder";
    }
    // Free again: the next start applies the journal and cleans up.
    const CommandRun free = RunCommand(GameCommand(data.path(), "1"));
    EXPECT_EQ(free.status, 0) << free.out;
    auto applied = ReadWholeFile(data.path() / "Land_0.save");
    ASSERT_TRUE(applied.ok()) << "the journal's record was not applied: " << applied.error();
    EXPECT_EQ(applied.value(), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(fs::exists(data.path() / ".tw-write-999999999-1.tmp"));
}

TEST(DataFolderUseTest, ASecondGameIsRefusedWhileTheFirstPlaysOnAndTheSaveToolStillReads) {
    TempFolder data;
    TempFolder logs;
    const fs::path log = logs.path() / "first.log";
    const int first = StartProcess({TW_GAME_EXE, "--headless", "--frames", "100000000", "--assets",
                                    GameAssetRoot().string(), "--data-dir", data.path().string()},
                                   log.string());
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForSignalHandler(first, SIGTERM, std::chrono::seconds(20)));

    const CommandRun second = RunCommand(GameCommand(data.path(), "200"));
    EXPECT_EQ(second.status, 2) << second.out;
    EXPECT_NE(second.out.find("in use by another game"), std::string::npos) << second.out;

    // Past the boot scene, the first game has saved its unlockables; reading takes no lock.
    for (int i = 0; i < 400 && !fs::exists(data.path() / "Land_0.save"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    const CommandRun show = RunCommand(std::string("'") + TW_SAVE_EXE + "' show '" +
                                       (data.path() / "Land_0.save").string() + "'");
    EXPECT_EQ(show.status, 0) << show.out;

    ::kill(first, SIGTERM);
    const int status = WaitOrKill(first, std::chrono::seconds(20));
    ASSERT_TRUE(WIFEXITED(status)) << ReadText(log);
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM) << ReadText(log);
}

TEST(DataFolderUseTest, SavesThatNeverReachTheDiskAreSummedUpAndTheRunExitsThree) {
    TempFolder data;
    // The journal's place is taken by a folder: every commit fails, as on a full disk.
    fs::create_directory(data.path() / ".tw-journal");
    const CommandRun r = RunCommand(GameCommand(data.path(), "400"));
    EXPECT_EQ(r.status, 3) << r.out;
    std::istringstream lines(r.out);
    int mentions = 0;
    int summaries = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(".tw-journal") != std::string::npos)
            ++mentions;
        if (line.find(" times)") != std::string::npos)
            ++summaries;
    }
    // The start's note on the journal, the first failure, and one summary line for it.
    EXPECT_LE(mentions, 3) << r.out;
    EXPECT_EQ(summaries, 1) << r.out;
    EXPECT_NE(r.out.find("tried again at the next save"), std::string::npos) << r.out;
    const size_t named = r.out.find("not saved:");
    ASSERT_NE(named, std::string::npos) << r.out;
    const std::string unsaved = r.out.substr(named, r.out.find('\n', named) - named);
    EXPECT_NE(unsaved.find("/GameData.save"), std::string::npos) << unsaved;
    EXPECT_NE(unsaved.find("/Land_0.save"), std::string::npos) << unsaved;
    EXPECT_FALSE(fs::exists(data.path() / "GameData.save"));
}

}  // namespace
}  // namespace tw::test
