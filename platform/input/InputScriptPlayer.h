// Feeds an input script into the world's Input, frame by frame: the events of frame N go in
// at the start of frame N (BeginFrame), before any component reads them. The headless runner
// installs it; tests may too.
#pragma once

#include <cstddef>

#include "platform/core/World.h"
#include "platform/input/InputScript.h"

namespace tw {

class Input;

class InputScriptPlayer : public WorldSystem {
public:
    explicit InputScriptPlayer(World& world);

    /// Runs before the other systems' BeginFrame, so they too see this frame's events.
    int Order() const override { return -1000; }

    /// Replaces the script and starts from its first event. Events of frames already past
    /// are fed at the next frame, in order, so presses and releases still come in pairs.
    void SetScript(InputScript script);
    /// Every event has been fed.
    bool finished() const { return next_ >= script_.events().size(); }
    /// Events fed so far.
    size_t fedCount() const { return next_; }
    const InputScript& script() const { return script_; }

    void BeginFrame() override;

private:
    World& world_;
    Input& input_;
    InputScript script_;
    size_t next_ = 0;
};

}  // namespace tw
