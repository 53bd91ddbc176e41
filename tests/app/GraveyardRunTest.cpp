// The Graveyard autoplay as a person starts it from the source tree: the headless game with
// the graveyard's pointer script runs the whole loop from tree to pay-out for both graves of
// the hole tile, and a second start on the same data folder resumes the finished graves from
// their own files without paying again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "game/state/SaveFormat.h"
#include "support/RunCommand.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

CommandRun Play(const fs::path& data, int frames, bool script) {
    return RunCommand(std::string("'") + TW_GAME_EXE + "' --headless --scene Graveyard" +
                          (script ? " --input assets/input/graveyard.txt" : "") + " --frames " +
                          std::to_string(frames) + " --data-dir '" + data.string() + "'",
                      GameAssetRoot().parent_path().string());
}

std::vector<uint8_t> ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

TEST(GraveyardRunTest, AutoplayFinishesBothGravesAndIsPaidForEach) {
    TempFolder data;
    const CommandRun r = Play(data.path(), 4500, true);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ending in scene \"Graveyard\""), std::string::npos) << r.out;

    // The graves of the hole tile Land_6, each in its own file: index 0 with a tombstone,
    // index 1 finished by its coffin alone.
    for (const char* file : {"Land_6_0.save", "Land_6_1.save"}) {
        SCOPED_TRACE(file);
        auto grave = DecodeSaveGrave(ReadBytes(data.path() / file));
        ASSERT_TRUE(grave.ok()) << grave.error();
        EXPECT_EQ(grave.value().graveState, GraveState::fullyCompleted);
        EXPECT_FLOAT_EQ(grave.value().digProgress, 100);
    }

    // Three loose coins of 10 on the way, and 5 for each grave.
    auto record = DecodeGameData(ReadBytes(data.path() / "GameData.save"));
    ASSERT_TRUE(record.ok()) << record.error();
    const Models::GameData& game = record.value();
    EXPECT_EQ(game.GetMaterialCount(MaterialType::Coin), 40);
    EXPECT_EQ(game.GetMaterialCount(MaterialType::Coffin), 0) << "both coffins went in";
    EXPECT_GE(game.GetMaterialCount(MaterialType::TombStone), 1) << "spare stones stay";

    // The player starts again: the grave comes back finished and pays nothing more.
    const CommandRun again = Play(data.path(), 300, false);
    ASSERT_EQ(again.status, 0) << again.out;
    auto graveAgain = DecodeSaveGrave(ReadBytes(data.path() / "Land_6_0.save"));
    ASSERT_TRUE(graveAgain.ok()) << graveAgain.error();
    EXPECT_EQ(graveAgain.value().graveState, GraveState::fullyCompleted);
    auto recordAgain = DecodeGameData(ReadBytes(data.path() / "GameData.save"));
    ASSERT_TRUE(recordAgain.ok()) << recordAgain.error();
    EXPECT_EQ(recordAgain.value().GetMaterialCount(MaterialType::Coin), 40);
}

}  // namespace
}  // namespace tw::test
