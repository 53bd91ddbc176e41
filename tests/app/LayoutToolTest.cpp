// tombwright-layout as a level designer runs it on a copy of the test level data: the write
// keys, names and lays out the scene and a second run changes nothing; --check lists the keys
// an edit would change and the tile looks it leaves stale, and writes nothing; wrong arguments
// and broken scenes exit 2 with a message naming what is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/RunCommand.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class LayoutToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy(TestAssetRoot(), assets, fs::copy_options::recursive);
        scene = assets / "scenes" / "LayoutFixture.json";
    }
    CommandRun Layout(const std::string& args) {
        return RunCommand(std::string(TW_LAYOUT_EXE) + " --assets '" + assets.string() + "' " +
                          args + " 2>&1");
    }

    TempFolder folder;
    fs::path assets = folder.path() / "assets";
    fs::path scene;
};

TEST_F(LayoutToolTest, WriteKeysTheSceneAndASecondRunChangesNothing) {
    const std::string before = Slurp(scene);
    CommandRun run = Layout("LayoutFixture");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("/Island/Home: (none) -> Land_0"), std::string::npos) << run.out;
    const std::string after = Slurp(scene);
    ASSERT_NE(after, before);
    for (const char* s :
         {"\"name\": \"Land_0\"", "\"unlockKey\": \"Building_2\"",
          "\"blockedBy\": \"/Island/Land_0/Building_1\"", "\"blockedBy\": \"/Island/Land_0\"",
          "\"model\": \"Closed2\"", "\"walls\": [\"back\", \"left\"]", "\"position\": [18, 0, 0]",
          "\"GraveRotation\": 45"})
        EXPECT_NE(after.find(s), std::string::npos) << s << " in\n" << after;
    EXPECT_FALSE(fs::exists(assets / "scenes" / "LayoutFixture.json.tmp"));

    run = Layout("LayoutFixture");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("up to date"), std::string::npos) << run.out;
    EXPECT_EQ(Slurp(scene), after) << "a second run changes nothing";

    run = Layout("--check LayoutFixture");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("keys and looks unchanged"), std::string::npos);
    run =
        RunCommand(std::string(TW_LAYOUT_EXE) + " scenes/LayoutFixture.json 2>&1", assets.string());
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("up to date"), std::string::npos) << "the file named by its path";

    // A scene in a folder inside the scenes folder, named by its file.
    fs::create_directories(assets / "scenes" / "Deep" / "Er");
    fs::copy_file(scene, assets / "scenes" / "Deep" / "Er" / "Copy.json");
    for (const std::string& args :
         {std::string("--check scenes/Deep/Er/Copy.json"),
          "--check --assets . '" + (assets / "scenes/Deep/Er/Copy.json").string() + "'",
          std::string("scenes/Deep/Er/../Er/Copy.json")}) {
        run = RunCommand(std::string(TW_LAYOUT_EXE) + " " + args + " 2>&1", assets.string());
        EXPECT_EQ(run.status, 0) << args << "\n" << run.out;
    }
    EXPECT_EQ(Slurp(assets / "scenes" / "Deep" / "Er" / "Copy.json"), after);

    // The game loads what the tool wrote, and its own pass at start agrees with the keys.
    run = RunCommand(std::string(TW_GAME_EXE) + " --headless --frames 2 --assets '" +
                     assets.string() + "' --data-dir '" + folder.path().string() +
                     "' --scene LayoutFixture 2>&1");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(fs::exists(folder.path() / "Land_0.save"));
    EXPECT_TRUE(fs::exists(folder.path() / "Bridge_5.save"));
}

TEST_F(LayoutToolTest, CheckListsTheKeysAnEditWouldChangeAndWritesNothing) {
    ASSERT_EQ(Layout("LayoutFixture").status, 0);
    // The designer moves the north tile before the east one: both swap keys.
    std::string text = Slurp(scene);
    const auto north = text.find(
        "        {\n          \"template\": \"templates/world/Land\",\n          \"name\": "
        "\"Land_4\"");
    ASSERT_NE(north, std::string::npos) << text;
    const auto end = text.find("\n        },\n", north) + 11;
    const std::string block = text.substr(north, end - north);
    text.erase(north, end - north);
    const auto east = text.find(
        "        {\n          \"template\": \"templates/world/Land\",\n          \"name\": "
        "\"Land_3\"");
    ASSERT_NE(east, std::string::npos);
    text.insert(east, block);
    std::ofstream(scene, std::ios::binary) << text;

    CommandRun run = Layout("--check LayoutFixture");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("/Island/Land_4: Land_4 -> Land_3"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("/Island/Land_3: Land_3 -> Land_4"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("2 key(s) would change"), std::string::npos) << run.out;
    EXPECT_EQ(Slurp(scene), text) << "--check writes nothing";
}

// A designer moves a tile: its look and its neighbours' looks are stale. --check lists them
// and fails; a write stores them and leaves the lines it had no reason to touch as the
// designer wrote them, even where the tool itself would have broken them.
TEST_F(LayoutToolTest, CheckFlagsStaleLooksAndAWriteKeepsHandWrittenLines) {
    ASSERT_EQ(Layout("LayoutFixture").status, 0);
    std::string text = Slurp(scene);
    const std::string spread =
        "\"UnlockablePlatformController\": {\n"
        "              \"blockedBy\": \"/Island/Land_0\",\n"
        "              \"unlockKey\": \"Land_3\",\n"
        "              \"index\": 3,\n"
        "              \"objectId\": \"25de6b6c-3783-41a4-96d8-e5c217ccbc22\"\n"
        "            }";
    const std::string oneLine =
        "\"UnlockablePlatformController\": {\"blockedBy\": \"/Island/Land_0\", \"unlockKey\": "
        "\"Land_3\", \"index\": 3, \"objectId\": \"25de6b6c-3783-41a4-96d8-e5c217ccbc22\"}";
    const auto at = text.find(spread);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, spread.size(), oneLine);
    std::ofstream(scene, std::ios::binary) << text;
    CommandRun run = Layout("LayoutFixture");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("up to date"), std::string::npos) << run.out;
    EXPECT_EQ(Slurp(scene), text) << "a hand-written line the pass does not change stays";

    // Far (Land_6) moves from beyond the bridge to the home tile's front.
    const std::string far = "\"position\": [-36, 0, 0]";
    ASSERT_NE(text.find(far), std::string::npos);
    text.replace(text.find(far), far.size(), "\"position\": [0, 0, -18]");
    std::ofstream(scene, std::ios::binary) << text;
    run = Layout("--check LayoutFixture");
    EXPECT_EQ(run.status, 1) << run.out;
    for (const char* line :
         {"/Island/Land_6: stale look: All_Closed yaw 0, walls front back left right -> ",
          "/Island/Land_0: stale look: Closed2 yaw 90, walls back left, road RoadRight_1 "
          "RoadRight_2 RoadLeft_1 RoadContinue_Center at 270 270 0 -> ",
          "2 tile look(s) are stale"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << " in\n" << run.out;
    EXPECT_EQ(run.out.find("key(s) would change"), std::string::npos) << run.out;
    EXPECT_EQ(Slurp(scene), text) << "--check writes nothing";

    run = Layout("LayoutFixture");
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string after = Slurp(scene);
    EXPECT_NE(after, text);
    EXPECT_NE(after.find(oneLine), std::string::npos) << after;
    run = Layout("--check LayoutFixture");
    EXPECT_EQ(run.status, 0) << run.out;

    // Any other field the pass writes counts too: an id the designer deleted comes back.
    const std::string id = ", \"objectId\": \"25de6b6c-3783-41a4-96d8-e5c217ccbc22\"";
    ASSERT_NE(after.find(id), std::string::npos);
    text = after;
    text.erase(text.find(id), id.size());
    std::ofstream(scene, std::ios::binary) << text;
    run = Layout("--check LayoutFixture");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.out.find("would rewrite the file"), std::string::npos) << run.out;
}

TEST_F(LayoutToolTest, WrongArgumentsAndBrokenScenesExitTwoWithAMessage) {
    struct Case {
        std::string args;
        std::string message;
    };
    std::ofstream(assets / "scenes" / "Broken.json")
        << "{\"objects\": [{\"name\": \"A\", \"bogus\": 1}]}";
    std::ofstream(assets / "scenes" / "NoIsland.json") << "{\"objects\": [{\"name\": \"A\"}]}";
    // Appended piece by piece: GCC 12 warns of an overlap in "'" + std::string&& (release).
    std::string templateFile = "'";
    templateFile += assets.string();
    templateFile += "/templates/world/Land.json'";
    const Case cases[] = {
        {"", "no scene given"},
        {"--frobnicate LayoutFixture", "unknown option --frobnicate"},
        {"LayoutFixture Other", "one scene at a time"},
        {"../escape", "is not a scene name"},
        {"Missing", "Missing.json"},
        {"Broken", "Broken.json: /A: bogus: unknown key"},
        {"NoIsland", "no object carries a PlatformsEditor"},
        {"elsewhere/LayoutFixture.json", "must lie in the scenes folder"},
        {templateFile, "must lie in the scenes folder"},
    };
    const std::string before = Slurp(scene);
    for (const Case& c : cases) {
        CommandRun run = Layout(c.args);
        EXPECT_EQ(run.status, 2) << c.args << "\n" << run.out;
        EXPECT_NE(run.out.find(c.message), std::string::npos) << c.args << "\n" << run.out;
    }
    EXPECT_EQ(Slurp(scene), before);
    CommandRun help = Layout("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("usage: tombwright-layout"), std::string::npos);
}

}  // namespace
}  // namespace tw::test
