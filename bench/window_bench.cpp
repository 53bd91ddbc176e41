// The shipped island drawn in a window, as a phone or a browser without a fast GPU would draw
// it (run it under Xvfb, where Mesa rasterises on the CPU): the frame time with shadows on
// and off in one run (and with the map read at every pixel), and where the windowed run's resident
// memory goes.
//
//   xvfb-run -a -s "-screen 0 1280x2048x24" build/release/bench/window_bench [WxH] [frames]
//
// The bot first plays a fresh island headless for a while, so the window shows a part-built
// island; then it keeps playing in the window (the worker walks, the camera follows, items
// move) while blocks of frames alternate between shadows on and off. Each frame is timed from
// the start of World::Frame to the end of the GPU's work (glFinish). Memory is read from
// /proc/self/status at each step of the start-up: what a step adds belongs to it.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "game/autoplay/AutoPlayer.h"
#include "platform/gfx/DebugPanel.h"
#include "platform/gfx/RenderSettings.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/storage/Storage.h"
#include "platform/ui/GuiSystem.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kIsland = "Scenes/Concept/Concept6";
// Headless frames the bot plays before the window opens: about a third of the island open.
constexpr int kHeadStart = 20000;
constexpr int kBlock = 10;  // frames per block of one setting

// Resident and peak resident memory, in MB.
struct Memory {
    double rss = 0, peak = 0;
};

Memory ReadMemory() {
    std::ifstream in("/proc/self/status");
    std::string line;
    Memory m;
    while (std::getline(in, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            m.rss = std::atof(line.c_str() + 6) / 1024;
        if (line.rfind("VmHWM:", 0) == 0)
            m.peak = std::atof(line.c_str() + 6) / 1024;
    }
    return m;
}

// CPU time of every thread of the process so far.
double CpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

class MemorySteps {
public:
    void Step(const char* what) {
        const Memory m = ReadMemory();
        std::printf("  %-44s %7.1f MB  (+%.1f)\n", what, m.rss, m.rss - last_);
        last_ = m.rss;
    }

private:
    double last_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    int width = 1080, height = 1920, frames = 300;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: window_bench [WxH] [frames]\n");
        return 2;
    }
    if (argc > 2)
        frames = std::max(3 * kBlock, std::atoi(argv[2]));
    const fs::path data = tw::bench::BenchFolder("window");
    std::printf("window_bench: the island at %dx%d, %d frames after %d headless ones\n", width,
                height, frames, kHeadStart);
    std::printf("resident memory, step by step:\n");
    MemorySteps memory;
    memory.Step("process start");
    {
        tw::World world(tw::bench::GameSettings(data));
        world.screenWidth = width;
        world.screenHeight = height;
        world.System<tw::AutoPlayer>();
        if (tw::Status s = world.LoadSceneNow(kIsland); !s) {
            std::fprintf(stderr, "window_bench: %s\n", s.error().c_str());
            return 1;
        }
        for (int i = 0; i < kHeadStart; ++i)
            world.Frame(1.0f / 60);
        world.System<tw::Storage>().Flush();
    }
    memory.Step("after the headless head start");

    tw::WindowOptions wo;
    wo.width = width;
    wo.height = height;
    wo.hidden = true;
    wo.vsync = false;
    wo.highDpi = false;
    wo.allowOffscreen = true;
    auto opened = tw::Window::Open(wo);
    if (!opened) {
        std::fprintf(stderr, "window_bench: %s\n", opened.error().c_str());
        return 2;
    }
    tw::Window& window = *opened.value();
    memory.Step("window and GL context (SDL, the driver)");
    std::printf("  drawn by: %s\n", tw::Renderer::DriverName().c_str());

    {
        tw::World world(tw::bench::GameSettings(data));
        world.screenWidth = width;
        world.screenHeight = height;
        world.System<tw::Input>();
        world.System<tw::GuiSystem>();
        world.System<tw::DebugPanel>();
        tw::RenderSettings& picture = world.System<tw::RenderSettings>();
        picture.shadowsFromCommandLine = true;  // the saved choice does not decide here
        tw::Renderer& renderer = world.System<tw::Renderer>();
        renderer.Finish();
        memory.Step("renderer: shaders, meshes, HUD font atlas");
        world.System<tw::AutoPlayer>();
        if (tw::Status s = world.LoadSceneNow(kIsland); !s) {
            std::fprintf(stderr, "window_bench: %s\n", s.error().c_str());
            return 1;
        }
        memory.Step("the island loaded");
        picture.shadows = false;
        for (int i = 0; i < 3; ++i) {
            world.Frame(1.0f / 60);
            renderer.Overlay();
        }
        renderer.Finish();
        memory.Step("first frames, shadows off: frame target");
        picture.shadows = true;
        for (int i = 0; i < 3; ++i) {
            world.Frame(1.0f / 60);
            renderer.Overlay();
        }
        renderer.Finish();
        memory.Step("first frames, shadows on: shadow maps");
        // Long enough for the still casters to settle into their cached map.
        for (int i = 0; i < 60; ++i) {
            world.Frame(1.0f / 60);
            renderer.Overlay();
            renderer.Present(width, height);
            window.Swap();
        }
        renderer.Finish();
        memory.Step("warmed up");

        // Blocks in turn: shadows on, off, and on with the map read at every pixel (what
        // shadows cost before the read was kept to where shadows can fall).
        enum Mode { kOn, kOff, kEverywhere, kModes };
        const char* const names[kModes] = {"shadows on ", "shadows off", "read at all"};
        std::vector<double> wall[kModes], cpu[kModes], moving, parts, shaded;
        const uint64_t redrawsBefore = renderer.stats().stillMapRedraws;
        for (int i = 0; i < frames; ++i) {
            const auto mode = static_cast<Mode>((i / kBlock) % kModes);
            picture.shadows = mode != kOff;
            renderer.readShadowsEverywhere = mode == kEverywhere;
            const auto t0 = Clock::now();
            const double c0 = CpuMs();
            world.Frame(1.0f / 60);
            renderer.Overlay();
            renderer.Present(width, height);
            window.Swap();
            renderer.Finish();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            const double used = CpuMs() - c0;
            // The first frame after a switch redraws the whole cached map: a switch costs that
            // once, so it is counted in no figure.
            if (i % kBlock != 0) {
                wall[mode].push_back(ms);
                cpu[mode].push_back(used);
                const tw::FrameStats& st = renderer.stats();
                if (mode == kOn) {
                    moving.push_back(static_cast<double>(st.movingCasters));
                    parts.push_back(static_cast<double>(st.pieces));
                    shaded.push_back(static_cast<double>(st.shadedPieces));
                }
            }
        }
        renderer.readShadowsEverywhere = false;
        std::printf(
            "moving casters drawn over the cached map: median %.0f, most %.0f; %zu "
            "instances in view\n",
            Median(moving), Percentile(moving, 1), renderer.stats().instances);
        std::printf("pieces drawn: median %.0f, of them reading the shadow map %.0f\n",
                    Median(parts), Median(shaded));
        const uint64_t redraws = renderer.stats().stillMapRedraws - redrawsBefore;
        std::printf(
            "frame time in ms, median / 90th percentile of %zu frames each: wall clock, "
            "and CPU time of all the process's threads (the rasteriser's included; "
            "steadier on a busy machine):\n",
            wall[kOn].size());
        for (int m = 0; m < kModes; ++m)
            std::printf("  %s   wall %7.2f / %7.2f   CPU %7.2f / %7.2f\n", names[m],
                        Median(wall[m]), Percentile(wall[m], 0.9), Median(cpu[m]),
                        Percentile(cpu[m], 0.9));
        auto ratio = [&](int a) {
            const double w = Median(wall[kOff]), c = Median(cpu[kOff]);
            std::printf("  %s / off  wall %7.2fx           CPU %7.2fx\n", names[a],
                        w > 0 ? Median(wall[a]) / w : 0, c > 0 ? Median(cpu[a]) / c : 0);
        };
        ratio(kOn);
        ratio(kEverywhere);
        std::printf("  still-caster map redraws: %llu in %d frames\n",
                    static_cast<unsigned long long>(redraws), frames);
        // The same frame both ways: reading the map only where shadows can fall must not
        // change a pixel.
        picture.shadows = true;
        int w = 0, h = 0;
        renderer.Draw();
        const std::vector<uint8_t> kept = renderer.ReadPixels(w, h);
        renderer.readShadowsEverywhere = true;
        renderer.Draw();
        const std::vector<uint8_t> all = renderer.ReadPixels(w, h);
        renderer.readShadowsEverywhere = false;
        size_t differ = 0;
        for (size_t p = 0; p + 3 < kept.size(); p += 4)
            for (size_t c = 0; c < 3; ++c)
                if (std::abs(int{kept[p + c]} - int{all[p + c]}) > 2) {
                    ++differ;
                    break;
                }
        std::printf("  pixels unlike those of the map read everywhere: %zu of %d\n", differ, w * h);
        if (const char* shot = std::getenv("TW_BENCH_SHOT")) {
            renderer.Draw();
            (void)renderer.SaveScreenshot(shot);
            renderer.readShadowsEverywhere = true;
            renderer.Draw();
            (void)renderer.SaveScreenshot(std::string(shot) + ".all.png");
            renderer.readShadowsEverywhere = false;
        }
        memory.Step("after the timed frames");
        world.System<tw::Storage>().Flush();
    }
    const Memory end = ReadMemory();
    std::printf("peak resident memory: %.1f MB\n", end.peak);
    std::error_code ec;
    fs::remove_all(data, ec);
    return 0;
}
