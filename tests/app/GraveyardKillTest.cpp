// The island's graveyard phase, killed outright (SIGKILL) at random moments from the first
// grave file on, each time started again on the same folder, beside the same game played
// without kills. Coins change hands there between the ledger, the graves' debts and the last
// tiles' prices, often within one frame; a kill between two of those saves used to make or
// lose coins. After every kill, once the next start has applied what the journal holds,
//
//     coins held + coins owed + coins paid into prices - 5 x finished graves
//
// is what it was at the start; at the end both islands are finished, with the same
// coins held + coins owed - 5 x finished graves. A start on the finished folder then renames
// no save file.
//
// The delays come from a seed, printed at the start; TW_KILL_SEED=N replays them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/flow/GameDataController.h"
#include "game/state/SaveFormat.h"
#include "game/world/UnlockableController.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Journal.h"
#include "support/RunCommand.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Ten kills of 0.1 to 1 s: in a debug build they cover most of the graveyard phase (about
// 4.5 s of play, each start taking a little more); slower builds see them land earlier in it.
constexpr int kKills = 10;
constexpr unsigned kDefaultSeed = 20261225;
constexpr int kShortestMs = 100;
constexpr int kLongestMs = 1000;
constexpr int32_t kGravePayout = 5;

unsigned Seed() {
    return KillSeed(kDefaultSeed);
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The folder saved by a clean quit just after the island's first grave file appeared.
void CopyGraveyardStart(const fs::path& to) {
    for (const auto& e :
         fs::directory_iterator(fs::path(TW_TEST_DATA_DIR) / "saves" / "graveyard-start"))
        fs::copy_file(e.path(), to / e.path().filename());
}

// Where coins sit in a price: (unlockable key, index into its paid amounts), from the level.
std::vector<std::pair<std::string, size_t>> CoinPrices() {
    TempFolder scratch;
    World world(WorldSettings{GameAssetRoot(), scratch.path(), {}, 1});
    EXPECT_TRUE(world.LoadSceneNow(GameDataController::kGameScene).ok()) << world.sceneLoadError();
    std::vector<std::pair<std::string, size_t>> prices;
    for (UnlockableController* u : world.FindObjectsOfType<UnlockableController>(true))
        for (size_t i = 0; i < u->priceForUnlocks.size(); ++i)
            if (const RawMaterial* m = u->priceForUnlocks[i].rawMaterial;
                m && m->type == MaterialType::Coin)
                prices.push_back({u->GetKey(), i});
    return prices;
}

struct Coins {
    int32_t held = 0;
    int32_t owed = 0;
    int32_t paid = 0;
    int32_t finishedGraves = 0;
    int32_t unlockables = 0;
    int32_t open = 0;
    /// What neither a kill nor a restart may change.
    int32_t Balance() const { return held + owed + paid - kGravePayout * finishedGraves; }
    /// The same once every price is paid.
    int32_t EndFigure() const { return held + owed - kGravePayout * finishedGraves; }
};

std::vector<uint8_t> Bytes(const fs::path& p) {
    auto bytes = ReadWholeFile(p);
    return bytes ? std::move(bytes).value() : std::vector<uint8_t>{};
}

// Reads every file as the next start will see it; a file that does not decode fails the test.
Coins Count(const fs::path& data, const std::vector<std::pair<std::string, size_t>>& prices,
            const std::string& when) {
    Coins c;
    auto game = DecodeGameData(Bytes(data / "GameData.save"));
    EXPECT_TRUE(game.ok()) << when << ": GameData.save: " << game.error();
    if (game)
        c.held = game.value().GetMaterialCount(MaterialType::Coin);
    if (fs::exists(data / "GravePayouts.json")) {
        const auto json =
            nlohmann::json::parse(ReadText(data / "GravePayouts.json"), nullptr, false);
        EXPECT_TRUE(json.is_object() && json.contains("owed")) << when << ": GravePayouts.json";
        if (json.is_object() && json.contains("owed"))
            for (const auto& [key, coins] : json["owed"].items())
                c.owed += coins.get<int32_t>();
    }
    for (const auto& e : fs::directory_iterator(data)) {
        if (e.path().extension() != ".save" || e.path().stem() == "GameData" ||
            e.path().stem().string().find('.') != std::string::npos)
            continue;
        const std::vector<uint8_t> bytes = Bytes(e.path());
        if (auto grave = DecodeSaveGrave(bytes); grave.ok()) {
            c.finishedGraves += grave.value().graveState == GraveState::fullyCompleted;
        } else if (auto unlockable = DecodeSavedGame(bytes); unlockable.ok()) {
            ++c.unlockables;
            c.open += unlockable.value().Unlocked;
        } else {
            ADD_FAILURE() << when << ": " << e.path().filename() << " cannot be read";
        }
    }
    for (const auto& [key, index] : prices) {
        auto record = DecodeSavedGame(Bytes(data / (key + ".save")));
        if (record && record.value().PaidMaterials && index < record.value().PaidMaterials->size())
            c.paid += (*record.value().PaidMaterials)[index];
    }
    return c;
}

std::vector<std::string> GameArgs(const fs::path& data) {
    return {TW_GAME_EXE,  "--headless", "--autoplay", "--assets", GameAssetRoot().string(),
            "--data-dir", data.string()};
}

// Every save file with its inode and modification time: a rename gives a new inode.
std::map<std::string, std::pair<ino_t, long long>> SaveFiles(const fs::path& dir) {
    std::map<std::string, std::pair<ino_t, long long>> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        struct stat st;
        if (e.is_regular_file() && e.path().filename().string()[0] != '.' &&
            ::lstat(e.path().c_str(), &st) == 0)
            out[e.path().filename().string()] = {
                st.st_ino,
                static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
    }
    return out;
}

TEST(GraveyardKillTest, KillsFromTheFirstGraveOnNeitherMakeNorLoseCoinsAndTheIslandFinishes) {
    const unsigned seed = Seed();
    std::printf("GraveyardKillTest: seed %u (TW_KILL_SEED=%u replays these kill delays)\n", seed,
                seed);
    const auto prices = CoinPrices();
    ASSERT_FALSE(prices.empty()) << "the island's last tiles are priced in coins";

    TempFolder plain, killed, logs;
    CopyGraveyardStart(plain.path());
    CopyGraveyardStart(killed.path());
    const Coins start = Count(killed.path(), prices, "at the start");
    ASSERT_EQ(start.finishedGraves, 0);

    // The unkilled game plays beside the killed one.
    const int unkilled = StartProcess(GameArgs(plain.path()), (logs.path() / "plain.txt").string());
    ASSERT_GT(unkilled, 0);

    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayMs(kShortestMs, kLongestMs);
    int kills = 0;
    for (int round = 0; round < kKills; ++round) {
        const int ms = delayMs(random);
        const std::string when = "after kill " + std::to_string(round + 1) + " at " +
                                 std::to_string(ms) + " ms (seed " + std::to_string(seed) + ")";
        const fs::path log = logs.path() / ("run-" + std::to_string(round) + ".txt");
        const int pid = StartProcess(GameArgs(killed.path()), log.string());
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        ::kill(pid, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        if (!WIFSIGNALED(status)) {
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << when << ":\n"
                                                                       << ReadText(log);
            break;  // finished before this kill came
        }
        ++kills;
        // What the next start does first, before it reads anything.
        const tw::Journal::Replay replay = tw::Journal(killed.path()).ReplayAtStart();
        ASSERT_TRUE(replay.left.empty()) << when << ": " << replay.message;
        const Coins now = Count(killed.path(), prices, when);
        EXPECT_EQ(now.Balance(), start.Balance())
            << when << ": held " << now.held << ", owed " << now.owed << ", paid " << now.paid
            << ", finished graves " << now.finishedGraves;
        if (HasFailure())
            return;
    }
    EXPECT_GE(kills, kKills / 2) << "most kills should land before the island is finished";

    const CommandRun last =
        RunCommand(std::string("'") + TW_GAME_EXE + "' --headless --autoplay --assets '" +
                   GameAssetRoot().string() + "' --data-dir '" + killed.path().string() + "'");
    ASSERT_EQ(last.status, 0) << last.out;
    EXPECT_NE(last.out.find("autoplay: finished in "), std::string::npos) << last.out;
    const int status = WaitOrKill(unkilled, std::chrono::minutes(5));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << ReadText(logs.path() / "plain.txt");
    EXPECT_NE(ReadText(logs.path() / "plain.txt").find("frames that waited for the disk: 0"),
              std::string::npos);

    const Coins a = Count(plain.path(), prices, "the unkilled game at the end");
    const Coins b = Count(killed.path(), prices, "the killed game at the end");
    EXPECT_EQ(a.open, a.unlockables);
    EXPECT_EQ(b.open, b.unlockables) << "every unlockable is open at the end";
    EXPECT_EQ(b.finishedGraves, a.finishedGraves);
    EXPECT_EQ(b.EndFigure(), a.EndFigure())
        << "killed: held " << b.held << ", owed " << b.owed << ", graves " << b.finishedGraves
        << "; unkilled: held " << a.held << ", owed " << a.owed << ", graves " << a.finishedGraves;
    EXPECT_EQ(b.Balance(), start.Balance());

    // A start on the finished folder, into the island and past its first frames, finds
    // every file as it would write it and renames none.
    const auto before = SaveFiles(killed.path());
    const CommandRun again =
        RunCommand(std::string("'") + TW_GAME_EXE + "' --headless --frames 300 --assets '" +
                   GameAssetRoot().string() + "' --data-dir '" + killed.path().string() + "'");
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_NE(again.out.find(" 0 written, 0 failed"), std::string::npos) << again.out;
    EXPECT_EQ(SaveFiles(killed.path()), before);
}

}  // namespace
}  // namespace tw::test
