// The window is a module of its own: a headless run starts without the window's libraries,
// and a game whose module is missing still plays headless and says why it has no window.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/RunCommand.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

TEST(WindowModuleTest, AHeadlessRunLoadsNoWindowLibrary) {
    TempFolder data;
    // The dynamic loader lists every library it initialises.
    const CommandRun r = RunCommand("LD_DEBUG=libs " + std::string(TW_GAME_EXE) +
                                    " --headless --frames 1 --data-dir " + data.path().string());
    ASSERT_EQ(r.status, 0) << r.out;
    ASSERT_NE(r.out.find("calling init"), std::string::npos) << "the loader printed nothing";
    for (const char* lib : {"libSDL2", "libGL", "libepoxy", "libasound", "libpulse", "libX11"})
        EXPECT_EQ(r.out.find(lib), std::string::npos) << lib << " was loaded";
}

TEST(WindowModuleTest, WithoutItsModuleTheGameStillPlaysHeadlessAndSaysWhyThereIsNoWindow) {
    TempFolder dir;
    const auto exe = dir.path() / "tombwright";
    std::filesystem::copy_file(TW_GAME_EXE, exe);
    const std::string data = " --data-dir " + (dir.path() / "data").string();
    const CommandRun windowed = RunCommand(exe.string() + " --screenshot " +
                                           (dir.path() / "x.png").string() + " --frames 1" + data);
    EXPECT_EQ(windowed.status, 2) << windowed.out;
    EXPECT_NE(windowed.out.find("the window module could not be loaded"), std::string::npos)
        << windowed.out;
    const CommandRun headless = RunCommand(exe.string() + " --headless --frames 1" + data);
    EXPECT_EQ(headless.status, 0) << headless.out;
}

}  // namespace
}  // namespace tw::test
