// The game executable as a player or a script starts it: headless boot into the game scene,
// and the command line's answers to help and to wrong arguments.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

#include "support/RunCommand.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

CommandRun RunGame(const std::string& args) {
    return RunCommand(std::string(TW_GAME_EXE) + " " + args);
}

TEST(GameExecutableTest, HeadlessBootEndsInTheGameScene) {
    TempFolder data;
    const CommandRun r = RunGame("--headless --frames 200 --data-dir " + data.path().string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ending in scene \"Scenes/Concept/Concept6\""), std::string::npos)
        << r.out;
}

TEST(GameExecutableTest, HeadlessStaysInTheBootSceneBeforeTwoSeconds) {
    TempFolder data;
    const CommandRun r = RunGame("--headless --frames 100 --data-dir " + data.path().string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ending in scene \"Start\""), std::string::npos) << r.out;
    EXPECT_FALSE(std::filesystem::exists(data.path() / "GameData.save"));
}

TEST(GameExecutableTest, HelpAndWrongArguments) {
    struct Case {
        const char* args;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"--help", 0, "usage: tombwright"},
        {"--bogus", 2, "unknown argument \"--bogus\""},
        {"--headless", 2, "--headless needs --frames N"},
        {"--headless --frames abc", 2, "--frames: \"abc\" is not a number"},
        {"--headless --frames 1 --scene ../../etc", 2, "is not a scene name"},
        {"--headless --frames 1 --screen 12", 2, "--screen: \"12\" is not a size"},
        {"--frames", 2, "--frames needs a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandRun r = RunGame(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

TEST(GameExecutableTest, MissingSceneIsReportedNotCrashed) {
    TempFolder data;
    const CommandRun r =
        RunGame("--headless --frames 1 --scene NoSuchScene --data-dir " + data.path().string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("NoSuchScene.json: cannot open the file"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tw::test
