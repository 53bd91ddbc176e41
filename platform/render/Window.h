// The game's window: an SDL2 window with an OpenGL 3.3 core context, high-DPI aware, with
// vsync where the driver offers it. It turns SDL's mouse, touch and key events into the
// world's Input (pixels from the bottom-left of the drawable area) and paces frames.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Result.h"

struct SDL_Window;

namespace tw {

class Input;
class DebugPanel;

struct WindowOptions {
    std::string title = "Tombwright";
    /// Window size in screen points (the drawable may be larger on high-DPI screens).
    int width = 540;
    int height = 960;
    /// Hidden windows still draw: screenshot runs use one.
    bool hidden = false;
    /// Draw at the screen's full density (a drawable larger than the window on high-DPI
    /// screens). Off, the drawable is exactly width x height pixels.
    bool highDpi = true;
    /// Ask for vsync; ignored where the driver has none.
    bool vsync = true;
    /// Accept SDL's off-screen video driver when there is no display (screenshot runs need
    /// no screen). A window a player cannot see is refused otherwise.
    bool allowOffscreen = false;
};

class Window {
public:
    /// Opens the window and makes its GL context current. Fails with one line when there is
    /// no display or no OpenGL 3.3 core context can be made.
    static Result<std::unique_ptr<Window>> Open(const WindowOptions& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Drawable size in pixels: the screen size the game sees.
    int drawableWidth() const;
    int drawableHeight() const;
    /// Pixels per point (2 on a typical high-DPI screen).
    float pixelScale() const;
    /// Resizes and centres the window so its drawable is `width` x `height` pixels, or the
    /// largest size of that shape the display's usable area holds. Returns false when it had
    /// to shrink.
    bool FitDrawable(int width, int height);
    /// Drawable pixels per pixel of a 100-dpi screen: the display's density where SDL knows
    /// it, else the pixel scale. Text is never drawn smaller than 18 of these.
    float textScale() const;
    bool minimized() const { return minimized_; }
    bool vsync() const { return vsync_; }
    /// A quit was asked for (window closed, Escape pressed).
    bool quitRequested() const { return quit_; }

    /// Drains SDL's queue: pointer and keys go to `input` (may be null); F1 and the
    /// backquote toggle `panel` (may be null). `blockPointerDown` keeps a new press out of
    /// the game (the debug panel is under it).
    void PollEvents(Input* input, DebugPanel* panel, bool blockPointerDown = false);
    /// Shows the frame drawn into the default framebuffer.
    void Swap();
    /// Sleeps so frames start no faster than `fps` per second (vsync may already pace
    /// them); returns the seconds since the previous call's return.
    double Pace(int fps);

    SDL_Window* handle() const { return window_; }

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool vsync_ = false;
    bool minimized_ = false;
    bool quit_ = false;
    int64_t touchFinger_ = -1;  // the finger that is the primary pointer, -1 if none
    uint64_t lastTick_ = 0;
};

}  // namespace tw
