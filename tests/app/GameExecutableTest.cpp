// The game executable as a player or a script starts it: headless boot into the game scene,
// and the command line's answers to help and to wrong arguments.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/RunCommand.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Drives the game binary through RunCommand and judges it only by its exit status, the text it
// prints and, in one test, the files it leaves. RunGame joins the binary's path and an argument
// string into one command line, so a case must quote whatever has to stay a single argument.
// Across the tests a status of 0 means the run completed, 1 that a scene or input script could not
// be loaded, and 2 that the command line was refused. Tests that get as far as loading pass a
// temporary data folder, so no run sees another's saves.
CommandRun RunGame(const std::string& args) {
    return RunCommand(std::string(TW_GAME_EXE) + " " + args);
}

// At 60 frames a second, 200 frames are about 3.3 s, past the two seconds spent in the boot scene.
TEST(GameExecutableTest, HeadlessBootEndsInTheGameScene) {
    TempFolder data;
    const CommandRun r = RunGame("--headless --frames 200 --data-dir " + data.path().string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ending in scene \"Scenes/Concept/Concept6\""), std::string::npos)
        << r.out;
}

// The counterpart of the 200-frame run: 100 frames are about 1.7 s, so the run must end before the
// scene changes.
TEST(GameExecutableTest, HeadlessStaysInTheBootSceneBeforeTwoSeconds) {
    TempFolder data;
    const CommandRun r = RunGame("--headless --frames 100 --data-dir " + data.path().string());
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ending in scene \"Start\""), std::string::npos) << r.out;
    // Nothing may be saved this early: the first game record belongs to the scene after the boot
    // scene.
    EXPECT_FALSE(std::filesystem::exists(data.path() / "GameData.save"));
}

// Each case pairs a command line with its exact status and a fragment of the reply. Only help
// exits 0; a wrong argument exits 2, so a script can tell the two apart.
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
        {"--headless --frames 1 --shadows", 2, "--shadows needs on or off"},
        {"--headless --frames 1 --shadows yes", 2, "--shadows: \"yes\" is not on or off"},
        {"--headless --autoplay --input assets/input/small-island.txt", 2,
         "--autoplay and --input both drive the pointer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const CommandRun r = RunGame(c.args);
        EXPECT_EQ(r.status, c.status) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    }
}

// Oversized, out-of-range or oddly typed values must be refused while the arguments are checked,
// with status 2. Where an argument is thousands of characters long, the expected text stops
// partway through the quoted value, since the message may not echo it whole. The seed
// 18446744073709551616 is 2^64, one more than 64 unsigned bits can hold.
TEST(GameExecutableTest, HostileArgumentsAreRefusedWithAShortMessage) {
    struct Case {
        std::string args;
        const char* says;
    };
    const Case cases[] = {
        {"--" + std::string(5000, 'x'), "unknown argument \"--xxxxxxxx"},
        {"\"--bo\ngus\"", "unknown argument \"--bo\\ngus\""},  // a newline in the argument
        {"--headless --frames 99999999999999999999999",
         "--frames: \"99999999999999999999999\" is not"},
        {"--headless --frames -5", "--frames: \"-5\" is not a number of frames"},
        {"--headless --frames 1 --seed -1", "--seed: \"-1\" is not a number"},
        {"--headless --frames 1 --seed 18446744073709551616", "--seed: \"18446744073709551616\""},
        {"--headless --frames 1 --screen 0x0", "--screen: \"0x0\" is not a size"},
        {"--headless --frames 1 --screen 100000x100", "--screen: \"100000x100\" is not a size"},
        {"--headless --frames 1 --input", "--input needs a path"},
        {"--headless --frames 1 --input ''", "--input: the path is empty"},
        {"--headless --frames 1 --scene " + std::string(3000, 's'), "--scene: \"sssss"},
        {"--headless --frames 1 --assets /dev/zero", "--assets: \"/dev/zero\" is not a folder"},
        {"--headless --frames 1 --assets /no/such/folder", "--assets: \"/no/such/folder\" is not"},
        {"--headless --frames 1 --data-dir /dev/null", "--data-dir: \"/dev/null\" is not a folder"},
        {"--frames 1 --screenshot /tmp", "--screenshot: \"/tmp\" is a folder, not a file name"},
        {"--headless --frames 1 --report /tmp", "--report: \"/tmp\" is not a regular file"},
        {"--headless --frames 1 --report /dev/null", "--report: \"/dev/null\" is not a regular"},
    };
    for (const Case& c : cases) {
        // Cut to 60 characters so that a failure does not print a 5000-character argument as its
        // label.
        SCOPED_TRACE(c.args.substr(0, 60));
        const CommandRun r = RunGame(c.args);
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out.substr(0, 300);
        // With no newline in the output, find gives npos and substr takes all of it, so an
        // unbroken message is still measured.
        const std::string first = r.out.substr(0, r.out.find('\n'));
        EXPECT_LE(first.size(), 200u) << "the message line is short: " << first.substr(0, 300);
    }
}

TEST(GameExecutableTest, UnreadableInputScriptsAndSettingsAreReportedWithoutHanging) {
    TempFolder data;
    const std::string base = "--headless --frames 1 --data-dir " + data.path().string();
    // `timeout` turns a read that never ends into a failure instead of a stuck test run.
    const CommandRun zero =
        RunCommand("timeout 30 " + std::string(TW_GAME_EXE) + " " + base + " --input /dev/zero");
    // If the time limit ran out, timeout would exit with 124, so expecting 1 also proves that the
    // game stopped by itself.
    EXPECT_EQ(zero.status, 1) << zero.out;
    EXPECT_NE(zero.out.find("tombwright: cannot read /dev/zero: not a regular file (the input "
                            "script)"),
              std::string::npos)
        << zero.out;
    // A folder is refused with the same wording as a device, because the rule is that the script
    // must be a regular file.
    const CommandRun folder =
        RunCommand("timeout 30 " + std::string(TW_GAME_EXE) + " " + base + " --input /tmp");
    EXPECT_EQ(folder.status, 1) << folder.out;
    EXPECT_NE(folder.out.find("cannot read /tmp: not a regular file (the input script)"),
              std::string::npos)
        << folder.out;
    // The kits run unkeyed: the game plays on after saying why.
    const CommandRun config =
        RunCommand("timeout 30 " + std::string(TW_GAME_EXE) + " " + base + " --config /dev/zero");
    // Unlike the input script, an unreadable settings file is not fatal: the reason is printed and
    // the status stays 0.
    EXPECT_EQ(config.status, 0) << config.out;
    EXPECT_NE(config.out.find("cannot read /dev/zero: not a regular file (the settings file)"),
              std::string::npos)
        << config.out;
    // Shows that the requested frame was really played after the message.
    EXPECT_NE(config.out.find("ran 1 frames"), std::string::npos) << config.out;
}

// 1e400 is valid JSON syntax but lies above the largest double, about 1.8e308, so the number fails
// on conversion and not on grammar.
TEST(GameExecutableTest, SceneNumberBeyondADoubleIsAMessageNotAnAbort) {
    TempFolder assets, data;
    std::filesystem::create_directories(assets.path() / "scenes");
    // The stream is a temporary, closed at the end of this statement, so the scene is fully
    // written before the game starts.
    std::ofstream(assets.path() / "scenes" / "Bad.json")
        << R"({"objects":[{"name":"Crate","components":[{"type":"Rigidbody","mass":1e400}]}]})";
    const CommandRun r = RunGame("--headless --frames 1 --scene Bad --assets " +
                                 assets.path().string() + " --data-dir " + data.path().string());
    EXPECT_EQ(r.status, 1) << "a clean exit with a message, not an abort: " << r.out;
    // Compares the whole output, so one extra line fails the test. The message must lead to the
    // mistake: file, object path, component and field.
    EXPECT_EQ(r.out, "tombwright: " + (assets.path() / "scenes" / "Bad.json").string() +
                         ": /Crate: Rigidbody.mass: number out of range\n");
}

// The name is well formed, so it passes the argument check that refuses "../../etc" with 2, and
// fails only when the scene is loaded, with 1.
TEST(GameExecutableTest, MissingSceneIsReportedNotCrashed) {
    TempFolder data;
    const CommandRun r =
        RunGame("--headless --frames 1 --scene NoSuchScene --data-dir " + data.path().string());
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("NoSuchScene.json: cannot open the file"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tw::test
