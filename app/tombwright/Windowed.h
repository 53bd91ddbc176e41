// The game in a window: SDL2 and OpenGL drawing over the same frame loop the headless run
// uses. Also the screenshot run (--screenshot FILE --frames N): a hidden window, frames of
// exactly 1/60 s, frame N written to a PNG.
#pragma once

#include <functional>

#include "app/tombwright/Options.h"
#include "platform/core/Result.h"
#include "platform/core/World.h"

namespace tw::app {

struct WindowedOptions {
    WorldSettings settings;
    /// The command line: screen size, frames, screenshot file, input script.
    Options options;
    /// Loads the first scene into the fresh world.
    std::function<Status(World&)> boot;
    /// The signal (SIGINT, SIGTERM) that asked the game to quit, or 0; may be absent.
    int (*quitSignal)() = nullptr;
};

/// Runs until the window closes, Escape is pressed, a quit signal arrives or --frames N have
/// run; every way out waits for the pending saves. Exit status: 0 done, 1 the game failed
/// (boot, a scene, the screenshot file), 2 no display or no OpenGL 3.3 context (one line on
/// stderr), 128 + the signal after a quit signal.
/// Loads the window module and runs the game in it (2 with a message when the module is
/// missing).
int RunWindowed(const WindowedOptions& options);
/// The same, inside the window module.
int RunWindowedHere(const WindowedOptions& options);

}  // namespace tw::app
