// The player's picture settings, as the Renderer reads them each frame. Headless runs keep
// the same system and draw nothing, so the settings screen and its tests need no window.
#pragma once

#include "platform/core/World.h"

namespace tw {

class RenderSettings : public WorldSystem {
public:
    explicit RenderSettings(World&) {}

    /// Sunlight casts shadows. Off, the shadow map is neither drawn nor read.
    bool shadows = true;
    /// Set when the command line chose `shadows` for this run: the saved choice does not
    /// replace it at start (the Settings entry still changes it).
    bool shadowsFromCommandLine = false;
};

}  // namespace tw
