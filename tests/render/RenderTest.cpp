/*
 * Starts an X server for the whole test program when DISPLAY is unset, and gives each drawing test
 * a hidden window and a world of its own. The server has to be up before the first fixture opens
 * its window, so it is tied to a global test environment. Frame steps the world, draws the overlay
 * and stores the picture in `pixels`, `width` and `height`; At and CountDiffering read those, so a
 * test calls Frame first. RunCommand stands apart and needs neither window nor world.
 */
#include "RenderTest.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gfx/DebugPanel.h"
#include "platform/input/Input.h"
#include "platform/ui/GuiSystem.h"

namespace tw::test {

namespace {

// Without a display the suite brings its own X server, so it runs the same on a desktop,
// under xvfb-run and on a fresh machine. Xvfb picks a free display and tells us which.
class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (std::getenv("DISPLAY"))
            return;
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            // The pipe's write end stays open across exec, so its number is all Xvfb needs to
            // report the display.
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
                   "-nolisten", "tcp", static_cast<char*>(nullptr));
            // Reached only when exec fails; _exit skips the exit handlers and stdio buffers copied
            // from the parent.
            _exit(127);
        }
        // With this copy left open, a dead child would give no end of file and the loop would wait
        // out its timeout.
        close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        std::string number;
        // Ten seconds are allowed per byte, not in total. Reading "99" and a newline gives DISPLAY
        // ":99".
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n')
                break;
            number += c;
        }
        close(fds[0]);
        ASSERT_FALSE(number.empty())
            << "no DISPLAY and Xvfb did not start (scripts/install-deps.sh installs xvfb)";
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    pid_t pid_ = -1;
};

// GoogleTest takes ownership of the environment and deletes it.
const auto* const g_xvfb = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

}  // namespace

void RenderTest::SetUp() {
    WindowOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.hidden = true;
    o.vsync = false;
    auto opened = Window::Open(o);
    ASSERT_TRUE(opened) << opened.error() << " (DISPLAY="
                        << (std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "unset") << ")";
    window = std::move(opened.value());
    WorldSettings settings;
    settings.assetRoot = TestAssetRoot();
    world = std::make_unique<World>(settings);
    world->screenWidth = window->drawableWidth();
    world->screenHeight = window->drawableHeight();
    // AtScreen flips y with kHeight, so a drawable of another size would make it read the wrong
    // rows.
    ASSERT_EQ(world->screenWidth, kWidth);
    ASSERT_EQ(world->screenHeight, kHeight);
    world->System<Input>();
    world->System<GuiSystem>();
    world->System<DebugPanel>();
    renderer = &world->System<Renderer>();
}

void RenderTest::Frame() {
    world->Frame(1.0f / 60.0f);
    renderer->Overlay();
    pixels = renderer->ReadPixels(width, height);
}

Pixel RenderTest::At(int x, int y) const {
    // A failed EXPECT does not stop the test, so the clamping below keeps the index inside the
    // picture.
    EXPECT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << x << "," << y;
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    // Four bytes per pixel, rows from the top: x = 2, y = 1 at width 540 gives (540 + 2) * 4 =
    // 2168.
    const size_t i =
        (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
}

// x1 and y1 are exclusive, and a difference equal to the tolerance does not count.
int RenderTest::CountDiffering(int x0, int y0, int x1, int y1, Pixel bg, int tolerance) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Pixel p = At(x, y);
            if (std::abs(p.r - bg.r) > tolerance || std::abs(p.g - bg.g) > tolerance ||
                std::abs(p.b - bg.b) > tolerance)
                ++n;
        }
    return n;
}

int RunCommand(const std::string& command, std::string* out, std::string* err) {
    const auto dir = std::filesystem::temp_directory_path();
    const auto outFile = dir / ("tw_render_out_" + std::to_string(getpid()));
    const auto errFile = dir / ("tw_render_err_" + std::to_string(getpid()));
    const int status =
        std::system((command + " >" + outFile.string() + " 2>" + errFile.string()).c_str());
    auto slurp = [](const std::filesystem::path& f) {
        std::ifstream in(f);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    };
    if (out)
        *out = slurp(outFile);
    if (err)
        *err = slurp(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    // Gives -1 when the shell did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace tw::test
