#include "app/tombwright/Windowed.h"

#include "game/autoplay/AutoPlayer.h"
#include "game/report/GameReport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/gfx/DebugPanel.h"
#include "platform/input/Input.h"
#include "platform/input/InputScriptPlayer.h"
#include "platform/kits/Kits.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/storage/Storage.h"
#include "platform/ui/GuiSystem.h"

namespace tw::app {

namespace {

/// The longest frame time a window frame reports (a stall, a dragged window): beyond this
/// the game would jump.
constexpr double kLongestFrame = 0.25;

}  // namespace

int RunWindowedHere(const WindowedOptions& w) {
    const Options& o = w.options;
    const bool screenshot = !o.screenshot.empty();
    // Every kind of run has the same screen (--screen, or the options' default), so an input
    // script means the same in a screenshot as headless. A screenshot draws exactly that many
    // pixels; a window for play opens phone-shaped, then asks for those pixels and shrinks
    // only as far as the display needs.
    WindowOptions wo;
    wo.width = screenshot ? o.screenWidth : std::max(1, o.screenWidth / 2);
    wo.height = screenshot ? o.screenHeight : std::max(1, o.screenHeight / 2);
    wo.hidden = screenshot;
    wo.vsync = !screenshot;
    wo.allowOffscreen = screenshot;
    wo.highDpi = !screenshot;  // a screenshot is exactly --screen pixels
    auto opened = Window::Open(wo);
    if (!opened) {
        std::fprintf(stderr, "tombwright: %s\n", opened.error().c_str());
        return 2;
    }
    Window& window = *opened.value();
    // Only a size the player asked for is worth a word when the display cannot hold it.
    if (!screenshot && !window.FitDrawable(o.screenWidth, o.screenHeight) && o.screenGiven)
        std::fprintf(stderr,
                     "tombwright: a %dx%d screen does not fit this display; the window is "
                     "smaller\n",
                     o.screenWidth, o.screenHeight);

    World world(w.settings);
    world.screenWidth = window.drawableWidth();
    world.screenHeight = window.drawableHeight();
    Input& input = world.System<Input>();
    world.System<GuiSystem>();
    DebugPanel& panel = world.System<DebugPanel>();
    world.System<Kits>().publisher().onDebugPanelVisibility = [&panel](bool visible) {
        visible ? panel.Show() : panel.Hide();
    };
    ApplyPictureOptions(o, world);
    Renderer& renderer = world.System<Renderer>();
    renderer.SetTextScale(window.textScale());
    if (!o.inputScript.empty()) {
        auto script = InputScript::Load(o.inputScript);
        if (!script) {
            std::fprintf(stderr, "tombwright: %s\n", script.error().c_str());
            return 1;
        }
        world.System<InputScriptPlayer>().SetScript(std::move(script.value()));
    }
    // The bot's finger is the only one: the player's mouse and keys do not reach the game.
    AutoPlayer* bot = o.autoplay ? &world.System<AutoPlayer>() : nullptr;
    if (Status s = w.boot(world); !s) {
        std::fprintf(stderr, "tombwright: %s\n", s.error().c_str());
        return 1;
    }

    const int64_t lastFrame = o.frames.value_or(-1);
    auto signalled = [&w] { return w.quitSignal ? w.quitSignal() : 0; };
    double dt = 1.0 / 60.0;
    // The game's own work each frame: the world's frame and its drawing up to the buffer
    // swap (a software rasteriser draws there; with vsync the swap also waits for the
    // display), not the pacing wait for the next frame.
    FrameTimes times;
    int64_t framesRun = 0;
    auto report = [&] {
        if (o.report.empty())
            return;
        if (Status s = WriteReport(o.report, BuildReport(world, framesRun, times)); !s)
            std::fprintf(stderr, "tombwright: %s\n", s.error().c_str());
    };
    for (int64_t frame = 1; !window.quitRequested() && signalled() == 0; ++frame) {
        // Screenshot runs take their input from the script alone, so they repeat exactly.
        window.PollEvents(screenshot || bot ? nullptr : &input, &panel,
                          renderer.overlayWantsPointer());
        world.screenWidth = std::max(1, window.drawableWidth());
        world.screenHeight = std::max(1, window.drawableHeight());
        renderer.drawing = screenshot || !window.minimized();
        renderer.SetTextScale(window.textScale());  // the window may move to another screen
        renderer.SetFrameTime(static_cast<float>(dt));
        const auto frameStart = std::chrono::steady_clock::now();
        ++framesRun;
        world.Frame(screenshot ? 1.0f / 60.0f : static_cast<float>(dt));
        if (!world.sceneLoadError().empty()) {
            std::fprintf(stderr, "tombwright: %s\n", world.sceneLoadError().c_str());
            return 1;
        }
        renderer.Overlay();
        auto frameDone = [&] {
            times.Add(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                frameStart)
                          .count());
        };
        if (screenshot && frame == lastFrame) {
            if (Status s = renderer.SaveScreenshot(o.screenshot); !s) {
                std::fprintf(stderr, "tombwright: %s\n", s.error().c_str());
                return 1;
            }
            std::printf("tombwright: frame %lld written to %s (%dx%d, %d draw calls)\n",
                        static_cast<long long>(frame), o.screenshot.string().c_str(),
                        world.screenWidth, world.screenHeight, renderer.stats().drawCalls);
            frameDone();
            world.System<Storage>().Flush();
            report();
            return 0;
        }
        if (renderer.drawing) {
            renderer.Present(window.drawableWidth(), window.drawableHeight());
            window.Swap();
        }
        frameDone();
        // The debug panel shows this frame's work with the next one.
        renderer.SetWorkTime(
            std::chrono::duration<float>(std::chrono::steady_clock::now() - frameStart).count());
        if (frame == lastFrame)
            break;
        if (!screenshot) {
            const int cap = world.targetFrameRate > 0 ? std::min(world.targetFrameRate, 60) : 60;
            dt = std::min(window.Pace(cap), kLongestFrame);
        }
    }
    // Closing the window, Escape, a signal or the last frame: the saves asked for so far are
    // written before the game goes (the world's end would too; this makes the wait explicit).
    const bool unsaved = world.System<Storage>().FlushAndReport();
    report();
    if (unsaved)
        return 3;
    if (const int signal = signalled(); signal != 0) {
        std::fprintf(stderr, "tombwright: stopped by signal %d; saves written\n", signal);
        return 128 + signal;
    }
    return 0;
}

}  // namespace tw::app

// The module's entry point, looked up by name by the executable (see WindowModule.cpp).
extern "C" __attribute__((visibility("default"))) int tombwright_run_windowed(
    const tw::app::WindowedOptions& options) {
    return tw::app::RunWindowedHere(options);
}
