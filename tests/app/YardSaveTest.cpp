// Saving during the WorkerYard autoplay, as a player's device sees it: no frame waits for the
// disk, and a kill -9 at any moment leaves a complete record that the next start loads.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "game/flow/GameDataController.h"
#include "game/state/SaveFormat.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Journal.h"
#include "support/RunCommand.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::vector<std::string> YardArgs(const fs::path& data) {
    return {TW_GAME_EXE,  "--headless", "--scene",
            "WorkerYard", "--input",    (GameAssetRoot() / "input" / "worker-yard.txt").string(),
            "--frames",   "3600",       "--data-dir",
            data.string()};
}

// Starts the yard's autoplay with its output discarded (or sent to `output`); returns the
// child's pid.
pid_t StartYard(const fs::path& data, const std::string& frames = "3600",
                const std::string& output = "/dev/null") {
    std::vector<std::string> args = YardArgs(data);
    args[7] = frames;
    return StartProcess(args, output);
}

std::vector<std::string> TemporaryFiles(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(".tw-write-", 0) == 0)
            names.push_back(e.path().filename().string());
    return names;
}

TEST(YardSaveTest, HeadlessYardRunSavesWithoutAnyFrameWaitingForTheDisk) {
    TempFolder data;
    std::string command;
    for (const std::string& a : YardArgs(data.path()))
        command += "'" + a + "' ";
    const CommandRun r = RunCommand(command);
    ASSERT_EQ(r.status, 0) << r.out;
    std::smatch m;
    const std::regex summary(
        R"((\d+) saves asked for, (\d+) written, (\d+) failed; frames that waited for the disk: (\d+))");
    ASSERT_TRUE(std::regex_search(r.out, m, summary)) << r.out;
    EXPECT_GT(std::stoi(m[1]), 20) << "the yard's pick-ups save the ledger";
    EXPECT_GT(std::stoi(m[2]), 0);
    EXPECT_LE(std::stoi(m[2]), std::stoi(m[1]));
    EXPECT_EQ(std::stoi(m[3]), 0);
    EXPECT_EQ(std::stoi(m[4]), 0) << "a frame waited for a save";
    EXPECT_TRUE(TemporaryFiles(data.path()).empty());
}

TEST(YardSaveTest, KillNineAtRandomMomentsLeavesARecordTheNextStartLoads) {
    // How long a whole autoplay takes here, so the kills land inside it.
    double seconds = 0;
    {
        TempFolder data;
        const auto start = Clock::now();
        const pid_t pid = StartYard(data.path());
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    const unsigned seed = static_cast<unsigned>(Clock::now().time_since_epoch().count());
    SCOPED_TRACE("seed " + std::to_string(seed) + ", autoplay " + std::to_string(seconds) + " s");
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> moment(0.2 * seconds, 0.95 * seconds);

    int recordsFound = 0;
    for (int kill = 0; kill < 4; ++kill) {
        const double at = moment(random);
        SCOPED_TRACE("killed after " + std::to_string(at) + " s");
        TempFolder data;
        const pid_t pid = StartYard(data.path());
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::duration<double>(at));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);

        // Whatever the moment, the record on disk is whole: the old one or the new one. A
        // commit the kill cut short after its journal record was complete is the newer
        // one, which the next start puts in place.
        const fs::path save = data.path() / "GameData.save";
        std::optional<std::vector<uint8_t>> newest;
        if (fs::exists(save)) {
            auto bytes = ReadWholeFile(save);
            ASSERT_TRUE(bytes.ok()) << bytes.error();
            newest = std::move(bytes).value();
        }
        if (auto journal = ReadWholeFile(data.path() / ".tw-journal"); journal.ok()) {
            for (const auto& record : DecodeJournal(journal.value()).records)
                for (const FileSave& f : record)
                    if (f.name == GameDataController::kSaveName)
                        newest = f.bytes;
        }
        std::optional<Models::GameData> onDisk;
        if (newest) {
            auto record = DecodeGameData(*newest);
            ASSERT_TRUE(record.ok()) << record.error();
            onDisk = std::move(record).value();
            ++recordsFound;
        }

        // The next start loads it as it is, and clears what the kill left half written.
        ::testing::internal::CaptureStderr();
        {
            World world(WorldSettings{GameAssetRoot(), data.path(), {}, 1});
            ASSERT_TRUE(world.LoadSceneNow("WorkerYard").ok()) << world.sceneLoadError();
            ASSERT_TRUE(GameDataController::Instance);
            if (onDisk) {
                EXPECT_EQ(GameDataController::Instance->GameData, *onDisk);
            }
            EXPECT_TRUE(TemporaryFiles(data.path()).empty());
        }
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("GameData.save"), std::string::npos) << said;
        EXPECT_FALSE(fs::exists(data.path() / "rejected"));
    }
    EXPECT_GT(recordsFound, 0) << "no kill came late enough to find a save";
}

TEST(YardSaveTest, SigintSigtermAndSighupQuitAfterWritingEverySave) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        TempFolder data;
        const fs::path log = data.path() / "run.log";
        // Frames enough for hours: only the signal ends this run.
        const pid_t pid = StartYard(data.path(), "100000000", log.string());
        ASSERT_GT(pid, 0);
        // Past start-up, then a quarter of a second of play, then the signal.
        ASSERT_TRUE(WaitForSignalHandler(pid, signal, std::chrono::seconds(20)));
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        ::kill(pid, signal);
        // A game that ignored the signal would run for hours: give it twenty seconds.
        const int status = WaitOrKill(pid, std::chrono::seconds(20));
        ASSERT_NE(status, -1) << "the game did not quit on the signal";
        std::ifstream in(log);
        const std::string out{std::istreambuf_iterator<char>(in), {}};
        ASSERT_TRUE(WIFEXITED(status)) << "the game ends itself, it is not killed\n" << out;
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal) << out;
        EXPECT_NE(out.find("stopped by signal " + std::to_string(signal)), std::string::npos)
            << out;
        EXPECT_NE(out.find(" 0 failed"), std::string::npos) << out;
        EXPECT_TRUE(TemporaryFiles(data.path()).empty()) << "every write was finished";
        if (fs::exists(data.path() / "GameData.save")) {
            auto bytes = ReadWholeFile(data.path() / "GameData.save");
            ASSERT_TRUE(bytes.ok());
            EXPECT_TRUE(DecodeGameData(bytes.value()).ok());
        }
    }
}

}  // namespace
}  // namespace tw::test
