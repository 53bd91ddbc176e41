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
};

/// Runs until the window closes, Escape is pressed or --frames N have run. Exit status:
/// 0 done, 1 the game failed (boot, a scene, the screenshot file), 2 no display or no
/// OpenGL 3.3 context (one line on stderr).
int RunWindowed(const WindowedOptions& options);

}  // namespace tw::app
