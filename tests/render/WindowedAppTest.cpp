// The game executable's windowed side: the screenshot run, and the one-line refusals when
// there is no display or no suitable OpenGL.
#include <stb/stb_image.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "RenderTest.h"
#include "support/RunCommand.h"

namespace tw::test {
namespace {

std::string Game() {
    return TW_GAME_EXE;
}

// Runs the game as a child process, so it needs no window or world of its own and does not derive
// from RenderTest. The child inherits the DISPLAY that the suite's environment exports.
class WindowedAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(Game())) << "build the tombwright target first";
        // The test's name keeps the tests' directories apart. The seed can repeat between runs, so
        // anything an earlier run left there is cleared before use.
        dir = std::filesystem::temp_directory_path() /
              ("tw_windowed_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Starts with a space so that it can follow Game() directly. The data directory lies inside
    // `dir`, so TearDown removes whatever the game saved.
    std::string Args() const {
        return " --assets " + TestAssetRoot().string() + " --scene RenderFixture --data-dir " +
               (dir / "data").string();
    }
    std::filesystem::path dir;
};

TEST_F(WindowedAppTest, ScreenshotRunWritesTheChosenFrameAsAPng) {
    const auto png = dir / "shot.png";
    std::string out, err;
    const auto report = dir / "report.json";
    const int rc = RunCommand(Game() + Args() + " --screen 360x640 --frames 3 --screenshot " +
                                  png.string() + " --report " + report.string(),
                              &out, &err);
    ASSERT_EQ(rc, 0) << err;
    // The report's frame times are the window's frames too, the first one left out.
    std::ifstream in(report);
    // With exceptions turned off, a missing or malformed report parses to a discarded value, which
    // is_object turns into an ordinary test failure.
    const nlohmann::json r = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(r.is_object()) << "no report";
    EXPECT_EQ(r["scene"], "RenderFixture");
    EXPECT_EQ(r["frames"], 3);
    EXPECT_GT(r["frameMs"]["p50"].get<double>(), 0);
    EXPECT_GE(r["frameMs"]["max"].get<double>(), r["frameMs"]["p99"].get<double>());
    EXPECT_TRUE(r["guide"].is_null());
    int w = 0, h = 0, n = 0;
    // The last argument asks for three channels, so the pixel stride is 3 whatever the file holds;
    // `n` receives the file's own count.
    unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 360);
    EXPECT_EQ(h, 640);
    // The crate the camera looks at fills the middle of the picture.
    const unsigned char* mid = data + (static_cast<size_t>(h / 2) * w + w / 2) * 3;
    EXPECT_GT(mid[0], mid[1] + 60);
    stbi_image_free(data);
}

TEST_F(WindowedAppTest, ShadowsOffLightsWhatTheyDarkenedAndNothingElse) {
    // Returns one brightness per pixel. It uses EXPECT because ASSERT can only return from a void
    // function; a picture that fails to load gives an empty list, which the size checks below
    // catch.
    auto shot = [&](const char* shadows) {
        const auto png = dir / (std::string(shadows) + ".png");
        std::string out, err;
        EXPECT_EQ(RunCommand(Game() + Args() + " --screen 360x640 --frames 3 --shadows " + shadows +
                                 " --screenshot " + png.string(),
                             &out, &err),
                  0)
            << err;
        int w = 0, h = 0, n = 0;
        unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 3);
        // The weights 2, 7 and 1 add up to 10, so values run from 0 to 2550 and a step of one grey
        // level counts as 10.
        std::vector<int> lum;
        for (int i = 0; data && i < w * h; ++i)
            lum.push_back(data[i * 3] * 2 + data[i * 3 + 1] * 7 + data[i * 3 + 2]);
        stbi_image_free(data);
        return lum;
    };
    const std::vector<int> on = shot("on"), off = shot("off");
    ASSERT_EQ(on.size(), 360u * 640u);
    ASSERT_EQ(off.size(), on.size());
    // On that scale a pixel is darker from just over 20 grey levels, and brighter from just over
    // 5. The narrower limit for brighter leaves room for rounding but not for a visible change.
    int darker = 0, brighter = 0;
    for (size_t i = 0; i < on.size(); ++i) {
        darker += on[i] < off[i] - 200;
        brighter += on[i] > off[i] + 50;
    }
    EXPECT_GT(darker, 500) << "no shadow in the fixture with --shadows on";
    EXPECT_EQ(brighter, 0);
}

TEST_F(WindowedAppTest, SigtermClosesTheWindowLikeAQuitAndSaysSo) {
    // A window that would stay open for hours, ended by the signal once it plays.
    const std::filesystem::path log = dir / "run.log";
    // RunCommand blocks until its command ends, so a process that has to be signalled while it
    // runs is started this way.
    const int pid =
        StartProcess({Game(), "--assets", TestAssetRoot().string(), "--scene", "RenderFixture",
                      "--data-dir", (dir / "data").string(), "--frames", "100000000"},
                     log.string());
    ASSERT_GT(pid, 0);
    // Before the game installs its handler, SIGTERM would kill it outright and the exit status
    // checked below would never come.
    ASSERT_TRUE(WaitForSignalHandler(pid, SIGTERM, std::chrono::seconds(20)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, SIGTERM);
    const int status = WaitOrKill(pid, std::chrono::seconds(30));
    std::ifstream in(log);
    const std::string out{std::istreambuf_iterator<char>(in), {}};
    ASSERT_NE(status, -1) << "the game did not quit on the signal\n" << out;
    // 128 + 15 = 143, the shell's convention for a signal. WIFEXITED tells a game that returned
    // this code itself from one the signal killed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) << out;
    EXPECT_NE(out.find("stopped by signal 15; saves written"), std::string::npos) << out;
}

TEST_F(WindowedAppTest, AScreenshotHasTheHeadlessRunsScreenUnlessToldOtherwise) {
    // One input script means one thing: with no --screen a screenshot is taken on the same
    // 1080 x 1920 screen the headless run uses.
    const auto png = dir / "default.png";
    std::string out, err;
    const int rc =
        RunCommand(Game() + Args() + " --frames 2 --screenshot " + png.string(), &out, &err);
    ASSERT_EQ(rc, 0) << err;
    int w = 0, h = 0, n = 0;
    // Reads just the image's size and channel count without decoding pixels, so there is nothing
    // to free.
    ASSERT_EQ(stbi_info(png.string().c_str(), &w, &h, &n), 1);
    EXPECT_EQ(w, 1080);
    EXPECT_EQ(h, 1920);
    EXPECT_NE(out.find("(1080x1920,"), std::string::npos) << out;
}

TEST_F(WindowedAppTest, WithoutADisplayTheGameSaysSoInOneLineAndExitsTwo) {
    std::string out, err;
    // env drops the variables for this child alone; the suite's own DISPLAY stays set for other
    // tests. SDL_VIDEODRIVER goes too, since it could select a driver that needs no display.
    const int rc = RunCommand(
        "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + Game() + Args() + " --frames 5",
        &out, &err);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(err.find("no display"), std::string::npos) << err;
    // Exactly one newline: a second line on stderr, even a harmless warning, fails the test.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(WindowedAppTest, AnOpenGlOlderThanThreeThreeIsRefusedInOneLine) {
    // Mesa can be told to offer only OpenGL 3.0, which has no 3.3 core context.
    std::string out, err;
    // The assignment before the command holds for this one run only. The display is left in place,
    // so the refusal has to come from the OpenGL version.
    const int rc =
        RunCommand("MESA_GL_VERSION_OVERRIDE=3.0 " + Game() + Args() + " --frames 5", &out, &err);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(err.find("OpenGL 3.3"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

TEST_F(WindowedAppTest, ScreenshotsNeedNoDisplay) {
    // With no X server at all, the screenshot run draws off-screen: the same pixels.
    const auto png = dir / "offscreen.png";
    std::string out, err;
    // Without a display a plain run has to exit with 2; here --screenshot is given, and the run
    // has to succeed and write a readable picture.
    const int rc = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY " + Game() + Args() +
                                  " --screen 180x320 --frames 2 --screenshot " + png.string(),
                              &out, &err);
    ASSERT_EQ(rc, 0) << err;
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(png.string().c_str(), &w, &h, &n, 3);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 180);
    stbi_image_free(data);
}

}  // namespace
}  // namespace tw::test
