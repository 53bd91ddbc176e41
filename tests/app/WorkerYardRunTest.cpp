// The WorkerYard autoplay as a person starts it from the source tree: the headless game with
// the yard's pointer script, and the save file it leaves behind.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "game/state/SaveFormat.h"
#include "support/RunCommand.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

/// Runs `command` in the source tree, where the yard's script path is relative to.
CommandRun InSourceTree(const std::string& command) {
    return RunCommand(command, GameAssetRoot().parent_path().string());
}

std::vector<uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(WorkerYardRunTest, AutoplayFellsTheWoodAndBreaksTheStone) {
    TempFolder data;
    const fs::path report = data.path().parent_path() / (data.path().filename().string() + ".json");
    const CommandRun r =
        InSourceTree(std::string("'") + TW_GAME_EXE +
                     "' --headless --scene WorkerYard --input "
                     "assets/input/worker-yard.txt --frames 3600 --data-dir '" +
                     data.path().string() + "' --report '" + report.string() + "'");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("Object Picked"), std::string::npos) << "the tap on the board pile";
    EXPECT_NE(r.out.find("ending in scene \"WorkerYard\""), std::string::npos) << r.out;

    const fs::path save = data.path() / "GameData.save";
    auto record = DecodeGameData(ReadBytes(save));
    ASSERT_TRUE(record.ok()) << record.error();
    // Three trees felled down to their last unit (7 of 8 each), and the stone likewise.
    EXPECT_EQ(record.value().GetMaterialCount(MaterialType::Wood), 21);
    EXPECT_EQ(record.value().GetMaterialCount(MaterialType::Stone), 7);
    EXPECT_TRUE(record.value().AxeUnlocked);
    EXPECT_TRUE(record.value().PickaxeUnlocked);

    // The report tells the same as the save file, and no frame waited for the disk.
    std::ifstream in(report);
    const nlohmann::json rep = nlohmann::json::parse(in, nullptr, false);
    fs::remove(report);
    ASSERT_TRUE(rep.is_object()) << "no report";
    EXPECT_EQ(rep["scene"], "WorkerYard");
    EXPECT_EQ(rep["frames"], 3600);
    EXPECT_EQ(rep["materials"]["Wood"], 21);
    EXPECT_EQ(rep["materials"]["Stone"], 7);
    EXPECT_EQ(rep["saves"]["failed"], 0);
    EXPECT_EQ(rep["saves"]["frameWaits"], 0);
    EXPECT_EQ(rep["saves"]["asked"].get<uint64_t>() >= rep["saves"]["written"].get<uint64_t>(),
              true);
    EXPECT_GT(rep["frameMs"]["p50"].get<double>(), 0);

    const CommandRun shown =
        InSourceTree(std::string("'") + TW_SAVE_EXE + "' show '" + save.string() + "'");
    ASSERT_EQ(shown.status, 0) << shown.out;
    EXPECT_NE(shown.out.find("\"kind\": \"Wood\",\n        \"count\": 21"), std::string::npos)
        << shown.out;
}

TEST(WorkerYardRunTest, BrokenInputScriptIsNamedAndNothingRuns) {
    TempFolder data;
    const fs::path script = data.path() / "bad.txt";
    std::ofstream(script) << "10 down 5 5\n12 wiggle 3 4\n";
    const CommandRun r = InSourceTree(
        std::string("'") + TW_GAME_EXE + "' --headless --scene WorkerYard --frames 10 --input '" +
        script.string() + "' --data-dir '" + data.path().string() + "'");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("bad.txt:2:"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(data.path() / "GameData.save"));

    const CommandRun missing = InSourceTree(std::string("'") + TW_GAME_EXE +
                                            "' --headless --scene WorkerYard --frames 10 --input "
                                            "no/such/script.txt --data-dir '" +
                                            data.path().string() + "'");
    EXPECT_EQ(missing.status, 1) << missing.out;
    EXPECT_NE(missing.out.find("no/such/script.txt"), std::string::npos) << missing.out;
}

}  // namespace
}  // namespace tw::test
