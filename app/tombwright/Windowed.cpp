#include "app/tombwright/Windowed.h"

#include "game/autoplay/AutoPlayer.h"
#include "game/report/GameReport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include "platform/gfx/DebugPanel.h"
#include "platform/input/Input.h"
#include "platform/input/InputScriptPlayer.h"
#include "platform/kits/Kits.h"
#include "platform/render/Renderer.h"
#include "platform/render/Window.h"
#include "platform/storage/Storage.h"
#include "platform/ui/GuiSystem.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "app/tombwright/WebPage.h"
#endif

namespace tw::app {

namespace {

/// The longest frame time a window frame reports (a stall, a dragged window): beyond this
/// the game would jump.
constexpr double kLongestFrame = 0.25;

/// What a step of the run asks for: the next frame, the end of the run (saves written, the
/// report), or any other value, an exit status at once.
constexpr int kGoOn = -1, kDone = -2;

// One windowed run. It outlives the call that starts it: in the page the browser calls each
// frame after that call has returned.
class WindowedRun {
public:
    explicit WindowedRun(const WindowedOptions& w) : w_(w), o_(w_.options) {}

    /// Opens the window and loads the first scene: kGoOn, or the exit status.
    int Start();
    /// One frame: kGoOn, kDone or the exit status.
    int Frame();
    /// The end: the saves asked for so far are written, the report too; the exit status.
    int Finish();

    std::string Report() { return BuildReport(*world_, framesRun_, times_); }
    Storage& storage() { return world_->System<Storage>(); }
    int64_t framesRun() const { return framesRun_; }

private:
    int Signalled() const { return w_.quitSignal ? w_.quitSignal() : 0; }
    void WriteReportFile();

    const WindowedOptions w_;
    const Options& o_;
    const bool screenshot_ = !o_.screenshot.empty();
    std::unique_ptr<Window> window_;
    std::unique_ptr<World> world_;  // after the window: it goes first
    Input* input_ = nullptr;
    DebugPanel* panel_ = nullptr;
    Renderer* renderer_ = nullptr;
    // The bot's finger is the only one: the player's mouse and keys do not reach the game.
    AutoPlayer* bot_ = nullptr;
    int64_t lastFrame_ = -1;
    int64_t frame_ = 1;
    double dt_ = 1.0 / 60.0;
    // The game's own work each frame: the world's frame and its drawing up to the buffer
    // swap (a software rasteriser draws there; with vsync the swap also waits for the
    // display), not the pacing wait for the next frame.
    FrameTimes times_;
    int64_t framesRun_ = 0;
};

int WindowedRun::Start() {
    // Every kind of run has the same screen (--screen, or the options' default), so an input
    // script means the same in a screenshot as headless. A screenshot draws exactly that many
    // pixels; a window for play opens phone-shaped, then asks for those pixels and shrinks
    // only as far as the display needs.
    WindowOptions wo;
    wo.width = screenshot_ ? o_.screenWidth : std::max(1, o_.screenWidth / 2);
    wo.height = screenshot_ ? o_.screenHeight : std::max(1, o_.screenHeight / 2);
    wo.hidden = screenshot_;
    wo.vsync = !screenshot_;
    wo.allowOffscreen = screenshot_;
    wo.highDpi = !screenshot_;  // a screenshot is exactly --screen pixels
    auto opened = Window::Open(wo);
    if (!opened) {
        std::fprintf(stderr, "tombwright: %s\n", opened.error().c_str());
        return 2;
    }
    window_ = std::move(opened.value());
    Window& window = *window_;
    // Only a size the player asked for is worth a word when the display cannot hold it.
    if (!screenshot_ && !window.FitDrawable(o_.screenWidth, o_.screenHeight) && o_.screenGiven)
        std::fprintf(stderr,
                     "tombwright: a %dx%d screen does not fit this display; the window is "
                     "smaller\n",
                     o_.screenWidth, o_.screenHeight);

    world_ = std::make_unique<World>(w_.settings);
    World& world = *world_;
    world.screenWidth = window.drawableWidth();
    world.screenHeight = window.drawableHeight();
    input_ = &world.System<Input>();
    world.System<GuiSystem>();
    DebugPanel& panel = world.System<DebugPanel>();
    panel_ = &panel;
    world.System<Kits>().publisher().onDebugPanelVisibility = [&panel](bool visible) {
        visible ? panel.Show() : panel.Hide();
    };
    ApplyPictureOptions(o_, world);
    renderer_ = &world.System<Renderer>();
    renderer_->SetTextScale(window.textScale());
    if (!o_.inputScript.empty()) {
        auto script = InputScript::Load(o_.inputScript);
        if (!script) {
            std::fprintf(stderr, "tombwright: %s\n", script.error().c_str());
            return 1;
        }
        world.System<InputScriptPlayer>().SetScript(std::move(script.value()));
    }
    bot_ = o_.autoplay ? &world.System<AutoPlayer>() : nullptr;
    if (Status s = w_.boot(world); !s) {
        std::fprintf(stderr, "tombwright: %s\n", s.error().c_str());
        return 1;
    }
    lastFrame_ = o_.frames.value_or(-1);
    return kGoOn;
}

int WindowedRun::Frame() {
    Window& window = *window_;
    World& world = *world_;
    Renderer& renderer = *renderer_;
    if (window.quitRequested() || Signalled() != 0)
        return kDone;
    // Screenshot runs take their input from the script alone, so they repeat exactly.
    window.PollEvents(screenshot_ || bot_ ? nullptr : input_, panel_,
                      renderer.overlayWantsPointer());
    world.screenWidth = std::max(1, window.drawableWidth());
    world.screenHeight = std::max(1, window.drawableHeight());
    renderer.drawing = screenshot_ || !window.minimized();
    renderer.SetTextScale(window.textScale());  // the window may move to another screen
    renderer.SetFrameTime(static_cast<float>(dt_));
    const auto frameStart = std::chrono::steady_clock::now();
    ++framesRun_;
    world.Frame(screenshot_ ? 1.0f / 60.0f : static_cast<float>(dt_));
    if (!world.sceneLoadError().empty()) {
        std::fprintf(stderr, "tombwright: %s\n", world.sceneLoadError().c_str());
        return 1;
    }
    renderer.Overlay();
    auto frameDone = [&] {
        times_.Add(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart)
                .count());
    };
    if (screenshot_ && frame_ == lastFrame_) {
        if (Status s = renderer.SaveScreenshot(o_.screenshot); !s) {
            std::fprintf(stderr, "tombwright: %s\n", s.error().c_str());
            return 1;
        }
        std::printf("tombwright: frame %lld written to %s (%dx%d, %d draw calls)\n",
                    static_cast<long long>(frame_), o_.screenshot.string().c_str(),
                    world.screenWidth, world.screenHeight, renderer.stats().drawCalls);
        frameDone();
        world.System<Storage>().Flush();
        WriteReportFile();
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
    if (frame_ == lastFrame_)
        return kDone;
    if (!screenshot_) {
        const int cap = world.targetFrameRate > 0 ? std::min(world.targetFrameRate, 60) : 60;
        dt_ = std::min(window.Pace(cap), kLongestFrame);
    }
    ++frame_;
    return kGoOn;
}

int WindowedRun::Finish() {
    // Closing the window, Escape, a signal or the last frame: the saves asked for so far are
    // written before the game goes (the world's end would too; this makes the wait explicit).
    const bool unsaved = world_->System<Storage>().FlushAndReport();
    WriteReportFile();
    if (unsaved)
        return 3;
    if (const int signal = Signalled(); signal != 0) {
        std::fprintf(stderr, "tombwright: stopped by signal %d; saves written\n", signal);
        return 128 + signal;
    }
    return 0;
}

void WindowedRun::WriteReportFile() {
    if (o_.report.empty())
        return;
    if (Status s = WriteReport(o_.report, Report()); !s)
        std::fprintf(stderr, "tombwright: %s\n", s.error().c_str());
}

}  // namespace

#ifndef __EMSCRIPTEN__

int RunWindowedHere(const WindowedOptions& w) {
    WindowedRun run(w);
    if (const int status = run.Start(); status != kGoOn)
        return status;
    for (;;) {
        const int status = run.Frame();
        if (status == kDone)
            return run.Finish();
        if (status != kGoOn)
            return status;
    }
}

}  // namespace tw::app

// The module's entry point, looked up by name by the executable (see WindowModule.cpp).
extern "C" __attribute__((visibility("default"))) int tombwright_run_windowed(
    const tw::app::WindowedOptions& options) {
    return tw::app::RunWindowedHere(options);
}

#else

int RunWindowedHere(const WindowedOptions& w) {
    // The browser owns the loop and calls a frame at each display refresh; the run lives as
    // long as the page.
    static WindowedRun* run = nullptr;
    run = new WindowedRun(w);
    if (const int status = run->Start(); status != kGoOn)
        return status;
    WebPage::Start([] { return run->Report(); },
                   [] {
                       run->storage().Flush();
                       return run->storage().written();
                   });
    emscripten_set_main_loop(
        [] {
            int status = run->Frame();
            if (status == kGoOn) {
                WebPage::BetweenFrames(run->framesRun());
                return;
            }
            emscripten_cancel_main_loop();
            if (status == kDone)
                status = run->Finish();
            WebPage::Stopped(status);
        },
        0, false);
    return 0;
}

// The page links the window in: a browser loads no modules.
int RunWindowed(const WindowedOptions& options) {
    return RunWindowedHere(options);
}

}  // namespace tw::app

#endif
