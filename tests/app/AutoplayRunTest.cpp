// The whole game as a new player meets it, played by the autoplayer with the pointer alone:
// from an empty data folder through the boot scene to the island, until every unlockable is
// open; then the same from a game stopped in the middle and started again on its own data
// folder. Every save file a run leaves is read back with tombwright-save.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunCommand.h"
#include "support/SceneFixture.h"
#include "support/ShortIsland.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

// Simulated seconds a fresh start may take to open the whole island. Measured: the
// autoplayer opens all 41 unlockables in 1877 s of simulated time (it chops only the trees it
// walks to, none in passing); the bound leaves a third more for a level tweak or a longer
// route.
constexpr double kFinishBound = 2500;
// The longest wait between two unlocks, in simulated seconds, before the graveyard's bridge
// and past it. Measured: 78 s and 114 s.
constexpr double kIslandGap = 105;
constexpr double kGraveyardGap = 150;
// The stop of the restart run, in frames of 1/60 s: a little before half way (850 s), with
// 25 unlockables open, four chests and the sawmill and stonemason bought.
constexpr int kStopFrame = 51000;

CommandRun Autoplay(const fs::path& data, std::optional<int> frames = std::nullopt) {
    std::string command = std::string("'") + TW_GAME_EXE + "' --headless --autoplay";
    if (frames)
        command += " --frames " + std::to_string(*frames);
    command += " --data-dir '" + data.string() + "'";
    return RunCommand(command, GameAssetRoot().parent_path().string());
}

struct Unlock {
    double time = 0;
    std::string key;
};

// What the bot printed.
struct Transcript {
    std::vector<Unlock> unlocks;
    std::optional<double> finished;
    /// From the island's start line.
    int openAtStart = -1;
    int coinsAtStart = -1;
    std::set<std::string> toolsAtStart;
    std::vector<std::string> belowZero;
};

Transcript Read(const std::string& out) {
    Transcript t;
    const std::regex unlock(R"(^autoplay: ([0-9.]+) s unlocked (\S+)$)");
    const std::regex finished(R"(^autoplay: finished in ([0-9.]+) s$)");
    const std::regex start(
        R"(^autoplay: [0-9.]+ s playing Scenes/Concept/Concept6: ([0-9]+) of [0-9]+ unlockables open, (-?[0-9]+) Coin; tools:(.*)$)");
    std::istringstream in(out);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_match(line, m, unlock)) {
            t.unlocks.push_back({std::stod(m[1]), m[2]});
        } else if (std::regex_match(line, m, finished)) {
            t.finished = std::stod(m[1]);
        } else if (std::regex_match(line, m, start)) {
            t.openAtStart = std::stoi(m[1]);
            t.coinsAtStart = std::stoi(m[2]);
            std::istringstream tools(m[3]);
            for (std::string tool; tools >> tool;)
                t.toolsAtStart.insert(tool);
        } else if (line.find("ledger below 0") != std::string::npos) {
            t.belowZero.push_back(line);
        }
    }
    return t;
}

// The data folder as tombwright-save shows it.
struct Saved {
    std::map<std::string, bool> unlocked;              // unlockable key -> open
    std::map<std::string, std::vector<int64_t>> paid;  // unlockable key -> paid amounts
    std::map<std::string, int64_t> ledger;             // material -> count
    std::set<std::string> tools;
};

Saved ReadSaves(const fs::path& data) {
    Saved s;
    for (const auto& entry : fs::directory_iterator(data)) {
        if (entry.path().extension() != ".save")
            continue;
        const std::string name = entry.path().filename().string();
        const CommandRun show =
            RunCommand(std::string("'") + TW_SAVE_EXE + "' show '" + entry.path().string() + "'");
        EXPECT_EQ(show.status, 0) << name << ": " << show.out;
        if (show.status != 0)
            continue;
        const auto json = nlohmann::json::parse(show.out, nullptr, false);
        EXPECT_FALSE(json.is_discarded()) << name;
        if (json.is_discarded())
            continue;
        const std::string kind = json.value("kind", "");
        const std::string key = entry.path().stem().string();
        if (kind == "unlockable") {
            s.unlocked[key] = json["Unlocked"].get<bool>();
            for (const auto& v : json["PaidMaterials"]) {
                EXPECT_GE(v.get<int64_t>(), 0) << name;
                s.paid[key].push_back(v.get<int64_t>());
            }
        } else if (kind == "game") {
            for (const auto& e : json["Materials"]["entries"]) {
                s.ledger[e["kind"].get<std::string>()] = e["count"].get<int64_t>();
                EXPECT_GE(e["count"].get<int64_t>(), 0) << name << ": " << e.dump();
            }
            for (const char* tool : {"Axe", "Hammer", "Pickaxe", "Shovel"})
                if (json[std::string(tool) + "Unlocked"].get<bool>())
                    s.tools.insert(tool);
        }
    }
    return s;
}

std::set<std::string> OpenKeys(const Saved& s) {
    std::set<std::string> keys;
    for (const auto& [key, open] : s.unlocked)
        if (open)
            keys.insert(key);
    return keys;
}

void ExpectIslandFinished(const CommandRun& run, const Transcript& t, const Saved& s) {
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_TRUE(t.finished) << run.out;
    EXPECT_TRUE(t.belowZero.empty()) << t.belowZero.front();
    // Unlocks come in time order, each key once, the last no later than the finish.
    std::set<std::string> printed;
    double last = 0;
    for (const Unlock& u : t.unlocks) {
        EXPECT_TRUE(printed.insert(u.key).second) << u.key << " unlocked twice";
        EXPECT_GE(u.time, last) << u.key;
        last = u.time;
    }
    EXPECT_LE(last, *t.finished);
    ASSERT_FALSE(s.unlocked.empty()) << "no unlockable left a save file";
    for (const auto& [key, open] : s.unlocked)
        EXPECT_TRUE(open) << key << " is still closed in its save file";
    for (const std::string& key : printed)
        EXPECT_TRUE(s.unlocked.count(key)) << key << " was announced but has no save file";
    EXPECT_EQ(s.tools, (std::set<std::string>{"Axe", "Hammer", "Pickaxe", "Shovel"}))
        << "every chest hands out its tool";
}

TEST(AutoplayRunTest, AFreshGameIsFinishedWithThePointerAloneWithinTheBound) {
    TempFolder data;
    const CommandRun run = Autoplay(data.path());
    const Transcript t = Read(run.out);
    const Saved s = ReadSaves(data.path());
    ExpectIslandFinished(run, t, s);
    ASSERT_TRUE(t.finished);
    EXPECT_LE(*t.finished, kFinishBound) << run.out;
    EXPECT_TRUE(t.toolsAtStart.empty()) << "a fresh game record owns no tool";
    EXPECT_EQ(t.coinsAtStart, 0) << run.out;
    EXPECT_GE(t.unlocks.size(), 30u) << "the island opens up from its first tile";
    // The pace: something new opens every minute or so of the bot's play (a player takes
    // about twice as long) until the graveyard's bridge; past it every coin is a grave whose
    // coffin comes from the marble coast, so the bound there is a few minutes.
    double last = 0;
    bool graveyard = false;
    for (const Unlock& u : t.unlocks) {
        EXPECT_LE(u.time - last, graveyard ? kGraveyardGap : kIslandGap)
            << u.key << " came " << u.time - last << " s after the unlock before it";
        graveyard |= u.key == "Bridge_31";
        last = u.time;
    }
    EXPECT_NE(run.out.find("frames that waited for the disk: 0\n"), std::string::npos)
        << "a frame of the whole game waited for a save:\n"
        << run.out.substr(run.out.rfind("tombwright:"));
}

TEST(AutoplayRunTest, AGameStoppedInTheMiddleIsFinishedAfterARestartWithNothingLost) {
    TempFolder data;
    const CommandRun first = Autoplay(data.path(), kStopFrame);
    ASSERT_EQ(first.status, 0) << first.out;
    const Transcript before = Read(first.out);
    ASSERT_FALSE(before.finished) << "the stop must fall inside the island: " << first.out;
    EXPECT_TRUE(before.belowZero.empty()) << before.belowZero.front();
    const Saved stopped = ReadSaves(data.path());
    const std::set<std::string> openAtStop = OpenKeys(stopped);
    ASSERT_GE(before.unlocks.size(), 5u) << first.out;
    for (const Unlock& u : before.unlocks)
        EXPECT_TRUE(openAtStop.count(u.key)) << u.key << " was bought but not saved as open";

    const CommandRun second = Autoplay(data.path());
    const Transcript after = Read(second.out);
    const Saved end = ReadSaves(data.path());
    ExpectIslandFinished(second, after, end);

    // The restart begins from exactly what the stop left: the coins, the tools, what was open.
    EXPECT_EQ(after.coinsAtStart, stopped.ledger.at("Coin")) << second.out;
    EXPECT_EQ(after.toolsAtStart, stopped.tools) << second.out;
    for (const Unlock& u : after.unlocks)
        EXPECT_FALSE(openAtStop.count(u.key)) << u.key << " was open at the stop and bought again";
    // What was paid toward a price is kept toward it.
    for (const auto& [key, paid] : stopped.paid) {
        ASSERT_TRUE(end.paid.count(key)) << key;
        for (size_t i = 0; i < paid.size() && i < end.paid.at(key).size(); ++i)
            EXPECT_GE(end.paid.at(key)[i], paid[i]) << key << " entry " << i;
    }
    ASSERT_TRUE(after.finished);
    EXPECT_LE(static_cast<double>(kStopFrame) / 60.0 + *after.finished, kFinishBound * 1.2)
        << "a restart costs little more than the boot scene";
}

// A game record that cannot be read beside chests that are open: it is set aside and the game
// plays a fresh record, but an open chest means its tool is owned, so every tool comes back
// and the island can still be finished.
TEST(AutoplayRunTest, ADamagedGameRecordBesideOpenChestsGetsTheirToolsBackAndIsFinished) {
    TempFolder data;
    const CommandRun first = Autoplay(data.path(), kStopFrame);
    ASSERT_EQ(first.status, 0) << first.out;
    const Saved stopped = ReadSaves(data.path());
    ASSERT_GE(stopped.tools.size(), 2u) << "the stop must come after some chests: " << first.out;
    {
        std::ofstream damaged(data.path() / "GameData.save", std::ios::binary | std::ios::trunc);
        damaged << "\x00\x01\x02 not what the game wrote";
    }

    const CommandRun second = Autoplay(data.path());
    EXPECT_NE(second.out.find("GameData.save: "), std::string::npos) << second.out;
    EXPECT_TRUE(fs::exists(data.path() / "rejected")) << "the damaged record is kept";
    const Transcript after = Read(second.out);
    EXPECT_EQ(after.toolsAtStart, stopped.tools) << "each open chest's tool, at the start";
    EXPECT_EQ(after.coinsAtStart, 0) << "the ledger itself is lost with the record";
    ExpectIslandFinished(second, after, ReadSaves(data.path()));
}

// An island with more to buy than it pays: a start tile with one loose coin of 10 and a
// neighbour priced 30. The bot picks the coin up and pays it toward the neighbour, then gives
// up with exit status 1, naming what it was after, with what it did saved.
TEST(AutoplayRunTest, AnIslandThatCannotBeFinishedEndsWithTheGoalNamed) {
    TempFolder assets;
    TempFolder data;
    fs::copy(GameAssetRoot(), assets.path(), fs::copy_options::recursive);
    {
        std::ofstream(assets.path() / "scenes" / "ShortIsland.json")
            << ShortIsland({{"Coin 1", Vec3(-5, 1, 5)}});
    }
    const CommandRun run = RunCommand(
        std::string("'") + TW_GAME_EXE + "' --headless --autoplay --scene ShortIsland --assets '" +
        assets.path().string() + "' --data-dir '" + data.path().string() + "'");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find(" s playing ShortIsland: 1 of 2 unlockables open, 0 Coin; tools:\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("autoplay: no progress for 240 s while looking for something to do: "
                           "nothing reachable to pay, gather or make (Land_1 needs 20 Coin more)"),
              std::string::npos)
        << run.out;
    const Transcript t = Read(run.out);
    EXPECT_FALSE(t.finished);
    const Saved s = ReadSaves(data.path());
    EXPECT_EQ(s.ledger.at("Coin"), 0);
    EXPECT_FALSE(s.unlocked.at("Land_1"));
    EXPECT_EQ(s.paid.at("Land_1"), std::vector<int64_t>{10}) << "the coin went toward the price";
}

// The demo scenes a player can start with --scene (every scene of the scenes folder but the
// boot scene; the island, in a folder of its own, is played above): each one is finished
// under --autoplay from a fresh data folder, whatever it has to open.
TEST(AutoplayRunTest, EveryDemoSceneIsFinished) {
    int demos = 0;
    for (const auto& entry : fs::directory_iterator(GameAssetRoot() / "scenes")) {
        const std::string scene = entry.path().stem().string();
        if (!entry.is_regular_file() || entry.path().extension() != ".json" || scene == "Start")
            continue;
        ++demos;
        TempFolder data;
        const CommandRun run =
            RunCommand(std::string("'") + TW_GAME_EXE + "' --headless --autoplay --scene " + scene +
                       " --data-dir '" + data.path().string() + "'");
        EXPECT_EQ(run.status, 0) << scene << "\n" << run.out;
        const Transcript t = Read(run.out);
        EXPECT_TRUE(t.finished) << scene << "\n" << run.out;
        EXPECT_TRUE(t.belowZero.empty()) << scene << "\n" << run.out;
        for (const auto& [key, open] : ReadSaves(data.path()).unlocked)
            EXPECT_TRUE(open) << scene << ": " << key << " is still closed in its save file";
    }
    EXPECT_GE(demos, 4) << "SmallIsland, Graveyard, WorkerYard and FallingCrate at least";
}

}  // namespace
}  // namespace tw::test
