// The autoplayer killed outright (SIGKILL: no quit handler, no last flush) at random moments,
// over and over, each time started again on the same data folder, as a phone ends a game
// whenever its battery or the system decides. After every kill each file in the folder must
// still be readable, nothing bought may be closed again, no tool handed out may be gone, and
// no ledger count may be below 0; in the end the island must still be finished.
//
// The moments come from a seed, printed at the start; TW_KILL_SEED=N replays a run's delays
// (the frames they land on still depend on the machine's speed).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/RunCommand.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Two dozen kills spread over the first half minute of wall time reach well into the island
// in a debug build (which plays the whole island in about 20 s of its time now) and fit CI's
// sanitizer run, which is several times slower and so sees its kills land earlier in the
// game.
constexpr int kKills = 24;
constexpr unsigned kDefaultSeed = 20261224;
constexpr int kShortestMs = 80;
constexpr int kLongestMs = 1600;

unsigned Seed() {
    return KillSeed(kDefaultSeed);
}

std::vector<std::string> GameArgs(const fs::path& data) {
    return {TW_GAME_EXE,  "--headless", "--autoplay", "--assets", GameAssetRoot().string(),
            "--data-dir", data.string()};
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The data folder as tombwright-save shows it.
struct Saved {
    std::set<std::string> open;  // unlockable keys saved as open
    size_t unlockables = 0;
    std::set<std::string> tools;
    std::map<std::string, int64_t> ledger;
    size_t files = 0;
};

// Reads every save file with tombwright-save; a file it cannot read, or a count below 0,
// fails the test with the file named. Files of a write the kill cut short are not save files
// yet: the next start removes them.
Saved ReadSaves(const fs::path& data, const std::string& when) {
    Saved s;
    for (const auto& entry : fs::directory_iterator(data)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".save")
            continue;
        ++s.files;
        const std::string name = entry.path().filename().string();
        const CommandRun show =
            RunCommand(std::string("'") + TW_SAVE_EXE + "' show '" + entry.path().string() + "'");
        EXPECT_EQ(show.status, 0) << when << ": " << name << " cannot be read: " << show.out;
        if (show.status != 0)
            continue;
        const auto json = nlohmann::json::parse(show.out, nullptr, false);
        EXPECT_TRUE(json.is_object()) << when << ": " << name;
        if (!json.is_object())
            continue;
        const std::string kind = json.value("kind", "");
        if (kind == "unlockable") {
            ++s.unlockables;
            if (json.value("Unlocked", false))
                s.open.insert(entry.path().stem().string());
            for (const auto& v : json["PaidMaterials"])
                EXPECT_GE(v.get<int64_t>(), 0) << when << ": " << name;
        } else if (kind == "game") {
            for (const auto& e : json["Materials"]["entries"]) {
                const int64_t count = e["count"].get<int64_t>();
                s.ledger[e["kind"].get<std::string>()] = count;
                EXPECT_GE(count, 0) << when << ": " << name << ": " << e.dump();
            }
            for (const char* tool : {"Axe", "Hammer", "Pickaxe", "Shovel"})
                if (json.value(std::string(tool) + "Unlocked", false))
                    s.tools.insert(tool);
        }
    }
    // What finished graves still owe is plain JSON beside the saves.
    const fs::path payouts = data / "GravePayouts.json";
    if (fs::exists(payouts)) {
        const auto json = nlohmann::json::parse(ReadText(payouts), nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << when << ": GravePayouts.json cannot be read";
    }
    return s;
}

// Runs the game until it has run `delay` or ended on its own; true when it was killed.
bool RunAndKill(const fs::path& data, const fs::path& log, std::chrono::milliseconds delay,
                int& exitStatus) {
    const int pid = StartProcess(GameArgs(data), log.string());
    if (pid <= 0) {
        ADD_FAILURE() << "cannot start " << TW_GAME_EXE;
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + delay;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    if (!WIFSIGNALED(status)) {
        // It ended on its own between the last look and the kill.
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

TEST(AutoplayKillTest, AGameKilledAtRandomMomentsLosesNothingAndIsStillFinished) {
    const unsigned seed = Seed();
    std::printf("AutoplayKillTest: seed %u (TW_KILL_SEED=%u replays these kill delays)\n", seed,
                seed);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(kShortestMs, kLongestMs);

    TempFolder data;
    TempFolder logs;
    Saved before;
    int kills = 0;
    for (int round = 0; round < kKills; ++round) {
        const auto delay = std::chrono::milliseconds(delayMs(random));
        const fs::path log = logs.path() / ("run-" + std::to_string(round) + ".txt");
        int exitStatus = -1;
        const std::string when = "after kill " + std::to_string(round + 1) + " at " +
                                 std::to_string(delay.count()) + " ms (seed " +
                                 std::to_string(seed) + ")";
        if (!RunAndKill(data.path(), log, delay, exitStatus)) {
            // The island was finished before this kill came: the rest is the final check's.
            ASSERT_EQ(exitStatus, 0) << when << ": the game ended by itself:\n" << ReadText(log);
            break;
        }
        ++kills;
        const std::string out = ReadText(log);
        EXPECT_EQ(out.find("ledger below 0"), std::string::npos) << when << ":\n" << out;
        const Saved now = ReadSaves(data.path(), when);
        for (const std::string& key : before.open)
            EXPECT_TRUE(now.open.count(key)) << when << ": " << key << " is closed again";
        for (const std::string& tool : before.tools)
            EXPECT_TRUE(now.tools.count(tool)) << when << ": the " << tool << " is lost";
        EXPECT_GE(now.files, before.files) << when << ": a save file is gone";
        if (HasFailure())
            return;
        before = now;
    }
    std::printf("AutoplayKillTest: %d kills, then %zu unlockables open and tools:", kills,
                before.open.size());
    for (const std::string& tool : before.tools)
        std::printf(" %s", tool.c_str());
    std::printf("\n");
    EXPECT_GE(kills, kKills / 2) << "most kills should land before the island is finished";
    EXPECT_FALSE(before.open.empty()) << "the kills should land after the first purchases";

    // The last start is left to finish the island.
    const CommandRun final =
        RunCommand(std::string("'") + TW_GAME_EXE + "' --headless --autoplay --assets '" +
                   GameAssetRoot().string() + "' --data-dir '" + data.path().string() + "'");
    ASSERT_EQ(final.status, 0) << final.out;
    EXPECT_NE(final.out.find("autoplay: finished in "), std::string::npos) << final.out;
    EXPECT_EQ(final.out.find("ledger below 0"), std::string::npos) << final.out;
    const Saved end = ReadSaves(data.path(), "at the end");
    ASSERT_GT(end.unlockables, 0u);
    EXPECT_EQ(end.open.size(), end.unlockables) << "every unlockable is open at the end";
    for (const std::string& key : before.open)
        EXPECT_TRUE(end.open.count(key)) << key << " is closed at the end";
    EXPECT_EQ(end.tools, (std::set<std::string>{"Axe", "Hammer", "Pickaxe", "Shovel"}));
    // The files of the writes the kills cut short are gone once a run has ended cleanly.
    for (const auto& entry : fs::directory_iterator(data.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_NE(name.rfind(".tw-write-", 0), 0u) << name << " is left in the data folder";
    }
}

}  // namespace
}  // namespace tw::test
