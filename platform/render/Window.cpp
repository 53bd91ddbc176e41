#include "platform/render/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "platform/gfx/DebugPanel.h"
#include "platform/input/Input.h"
#include "platform/render/Gl.h"

namespace tw {

namespace {

std::optional<Key> KeyOf(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z)
        return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9)
        return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
    if (k >= SDLK_F1 && k <= SDLK_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
    switch (k) {
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_RETURN:
            return Key::Return;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_BACKQUOTE:
            return Key::Backquote;
        case SDLK_UP:
            return Key::UpArrow;
        case SDLK_DOWN:
            return Key::DownArrow;
        case SDLK_LEFT:
            return Key::LeftArrow;
        case SDLK_RIGHT:
            return Key::RightArrow;
        case SDLK_LSHIFT:
            return Key::LeftShift;
        case SDLK_RSHIFT:
            return Key::RightShift;
        case SDLK_LCTRL:
            return Key::LeftControl;
        case SDLK_RCTRL:
            return Key::RightControl;
        default:
            return std::nullopt;
    }
}

std::string OneLine(std::string s) {
    for (char& c : s)
        if (c == '\n' || c == '\r')
            c = ' ';
    return s;
}

}  // namespace

Result<std::unique_ptr<Window>> Window::Open(const WindowOptions& o) {
    if (o.width <= 0 || o.height <= 0)
        return Error{"window size " + std::to_string(o.width) + "x" + std::to_string(o.height) +
                     " is not positive"};
    // A touch is the primary pointer on its own; SDL's synthetic mouse events would press it
    // a second time.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
#ifndef __EMSCRIPTEN__  // the page's one video driver draws into its canvas
    // The driver is chosen here rather than left to SDL, which falls back to drawing
    // off-screen when the display named cannot be opened.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!std::getenv("SDL_VIDEODRIVER")) {
        if (wayland)
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
        else if (x11)
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
        else if (o.allowOffscreen)
            SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        else
            return Error{"no display: set DISPLAY to a running X server (or use xvfb-run)"};
    }
#else
    const char* x11 = nullptr;
#endif
    // SDL 2.26 starting video again in the same process now and then finds "x11 not
    // available" on a display that is there (about 1 in 15 restarts); a second try opens it.
    int tries = 0;
    while (SDL_Init(SDL_INIT_VIDEO) != 0 && ++tries < 3)
        SDL_Delay(20);
    if (tries == 3)
        return Error{"no display: " +
                     std::string(x11 ? "cannot open DISPLAY=" + std::string(x11) + ": " : "") +
                     OneLine(SDL_GetError())};
    std::unique_ptr<Window> w(new Window());

#ifdef __EMSCRIPTEN__
    // WebGL2: browsers offer OpenGL ES 3.0 and no desktop profile.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
#else
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
#endif
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);  // the scene draws into its own target
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
    if (o.highDpi)
        flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    w->window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  o.width, o.height, flags);
    if (!w->window_)
        return Error{"cannot open a window with OpenGL: " + OneLine(SDL_GetError())};
    w->context_ = SDL_GL_CreateContext(w->window_);
#ifdef __EMSCRIPTEN__
    if (!w->context_)
        return Error{"this browser offers no WebGL2: " + OneLine(SDL_GetError())};
#else
    if (!w->context_)
        return Error{"cannot create an OpenGL 3.3 core context: " + OneLine(SDL_GetError())};
    if (epoxy_gl_version() < 33)
        return Error{"cannot create an OpenGL 3.3 core context: the driver offers " +
                     std::to_string(epoxy_gl_version() / 10) + "." +
                     std::to_string(epoxy_gl_version() % 10)};
#endif
#ifdef __EMSCRIPTEN__
    w->vsync_ = true;  // the browser calls each frame at its display's refresh
#else
    w->vsync_ = o.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!w->vsync_)
        SDL_GL_SetSwapInterval(0);
#endif
    w->lastTick_ = SDL_GetPerformanceCounter();
    return w;
}

Window::~Window() {
    if (context_)
        SDL_GL_DeleteContext(context_);
    if (window_)
        SDL_DestroyWindow(window_);
    SDL_Quit();
}

int Window::drawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int Window::drawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

float Window::pixelScale() const {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    return ww > 0 ? static_cast<float>(drawableWidth()) / static_cast<float>(ww) : 1;
}

bool Window::FitDrawable(int width, int height) {
#ifdef __EMSCRIPTEN__
    // The page sizes the canvas (the whole screen, or the size asked for); SDL follows it.
    (void)width;
    (void)height;
    return true;
#else
    const float scale = std::max(pixelScale(), 0.25f);
    float w = static_cast<float>(width) / scale;
    float h = static_cast<float>(height) / scale;
    bool fits = true;
    SDL_Rect usable{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetDisplayUsableBounds(display, &usable) == 0 && usable.w > 0 &&
        usable.h > 0) {
        // Room left for the title bar and borders the window manager adds.
        const float room = std::min(static_cast<float>(usable.w) * 0.95f / w,
                                    static_cast<float>(usable.h) * 0.9f / h);
        if (room < 1) {
            w *= room;
            h *= room;
            fits = false;
        }
    }
    SDL_SetWindowSize(window_, std::max(1, static_cast<int>(w)), std::max(1, static_cast<int>(h)));
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    // Lets the new size reach the drawable before the caller reads it for the world's screen.
    SDL_PumpEvents();
    return fits;
#endif
}

float Window::textScale() const {
    float ddpi = 0;
    const int display = SDL_GetWindowDisplayIndex(window_);
    const bool known =
        display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 && ddpi > 0;
    // Either figure may be the larger: a dense screen without scaling, or a scaled one whose
    // density SDL does not know.
    return std::max(pixelScale(), known ? ddpi / 100 : 0.0f);
}

void Window::PollEvents(Input* input, DebugPanel* panel, bool blockPointerDown) {
    const float scale = pixelScale();
    const float dw = static_cast<float>(drawableWidth());
    const float dh = static_cast<float>(drawableHeight());
    // Mouse coordinates are points from the top-left; the game wants pixels from the
    // bottom-left. Touch coordinates are 0..1 of the window.
    auto mouse = [&](int x, int y) { return Vec2(x * scale, dh - y * scale); };
    auto finger = [&](float x, float y) { return Vec2(x * dw, dh - y * dh); };
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                quit_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    minimized_ = true;
                else if (e.window.event == SDL_WINDOWEVENT_RESTORED ||
                         e.window.event == SDL_WINDOWEVENT_SHOWN ||
                         e.window.event == SDL_WINDOWEVENT_EXPOSED)
                    minimized_ = false;
                break;
            // Mouse events SDL makes from touches (which == SDL_TOUCH_MOUSEID) are dropped:
            // the finger events already carry that touch.
            case SDL_MOUSEBUTTONDOWN:
                if (input && e.button.button == SDL_BUTTON_LEFT && !blockPointerDown &&
                    e.button.which != SDL_TOUCH_MOUSEID) {
                    const Vec2 p = mouse(e.button.x, e.button.y);
                    input->PointerDown(p.x, p.y);
                }
                break;
            case SDL_MOUSEMOTION:
                if (input && touchFinger_ < 0 && e.motion.which != SDL_TOUCH_MOUSEID) {
                    const Vec2 p = mouse(e.motion.x, e.motion.y);
                    input->PointerMove(p.x, p.y);
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (input && e.button.button == SDL_BUTTON_LEFT &&
                    e.button.which != SDL_TOUCH_MOUSEID)
                    input->PointerUp();
                break;
            case SDL_FINGERDOWN:
                if (input && touchFinger_ < 0 && !blockPointerDown) {
                    touchFinger_ = static_cast<int64_t>(e.tfinger.fingerId);
                    const Vec2 p = finger(e.tfinger.x, e.tfinger.y);
                    input->PointerDown(p.x, p.y);
                }
                break;
            case SDL_FINGERMOTION:
                if (input && static_cast<int64_t>(e.tfinger.fingerId) == touchFinger_) {
                    const Vec2 p = finger(e.tfinger.x, e.tfinger.y);
                    input->PointerMove(p.x, p.y);
                }
                break;
            case SDL_FINGERUP:
                if (input && static_cast<int64_t>(e.tfinger.fingerId) == touchFinger_) {
                    touchFinger_ = -1;
                    input->PointerUp();
                }
                break;
            case SDL_KEYDOWN:
                if (e.key.repeat)
                    break;
                if (e.key.keysym.sym == SDLK_ESCAPE)
                    quit_ = true;
                if (panel && (e.key.keysym.sym == SDLK_F1 || e.key.keysym.sym == SDLK_BACKQUOTE))
                    panel->Toggle();
                if (auto k = KeyOf(e.key.keysym.sym); k && input)
                    input->KeyDown(*k);
                break;
            case SDL_KEYUP:
                if (auto k = KeyOf(e.key.keysym.sym); k && input)
                    input->KeyUp(*k);
                break;
            default:
                break;
        }
    }
}

void Window::Swap() {
    SDL_GL_SwapWindow(window_);
}

double Window::Pace(int fps) {
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    auto now = [&] { return static_cast<double>(SDL_GetPerformanceCounter() - lastTick_) / freq; };
#ifdef __EMSCRIPTEN__
    // The browser calls each frame at its display's pace; sleeping would stall the page.
    fps = 0;
#endif
    if (fps > 0) {
        const double period = 1.0 / fps;
        // Sleep most of the wait, then yield for the last millisecond: sleeps overshoot.
        if (const double left = period - now(); left > 0.002)
            SDL_Delay(static_cast<Uint32>((left - 0.001) * 1000));
        while (now() < period)
            std::this_thread::yield();
    }
    const double elapsed = now();
    lastTick_ = SDL_GetPerformanceCounter();
    return elapsed;
}

}  // namespace tw
