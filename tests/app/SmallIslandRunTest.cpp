// The demo island's autoplay through the game executable, as the check runs it: the
// paid objects' save files under the keys the layout tool wrote, the chest's tool in the game
// record, the coins spent; a second run from the same folder keeps all of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "game/state/SaveFormat.h"
#include "platform/storage/DataFolder.h"
#include "support/RunCommand.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

class SmallIslandRunTest : public ::testing::Test {
protected:
    CommandRun Game(const std::string& args) {
        return RunCommand(std::string(TW_GAME_EXE) +
                          " --headless --scene SmallIsland --data-dir '" + data.path().string() +
                          "' " + args + " 2>&1");
    }
    bool Unlocked(const std::string& key) {
        auto bytes = ReadWholeFile(data.path() / (key + ".save"));
        if (!bytes)
            return false;
        auto saved = DecodeSavedGame(bytes.value());
        return saved.ok() && saved->Unlocked;
    }
    Models::GameData Record() {
        auto bytes = ReadWholeFile(data.path() / "GameData.save");
        EXPECT_TRUE(bytes.ok());
        return DecodeGameData(bytes.value()).value();
    }
    TempFolder data;
};

TEST_F(SmallIslandRunTest, AutoplayOpensWhatItPaysForAndARestartKeepsIt) {
    const std::string script = (GameAssetRoot() / "input" / "small-island.txt").string();
    CommandRun run = Game("--input '" + script + "' --frames 2800");
    ASSERT_EQ(run.status, 0) << run.out;
    for (const char* key : {"Land_3", "Land_6", "Bridge_18", "Chest_1"})
        EXPECT_TRUE(Unlocked(key)) << key;
    for (const char* key : {"Land_4", "Building_2", "Land_19"})
        EXPECT_FALSE(Unlocked(key)) << key;
    Models::GameData record = Record();
    EXPECT_TRUE(record.ShovelUnlocked);
    EXPECT_EQ(record.GetMaterialCount(MaterialType::Coin), 5);

    run = Game("--frames 120");
    ASSERT_EQ(run.status, 0) << run.out;
    for (const char* key : {"Land_3", "Land_6", "Bridge_18", "Chest_1"})
        EXPECT_TRUE(Unlocked(key)) << key << " after the restart";
    EXPECT_EQ(Record().TotalLevel, record.TotalLevel);
    EXPECT_EQ(Record().GetMaterialCount(MaterialType::Coin), 5);
}

}  // namespace
}  // namespace tw::test
