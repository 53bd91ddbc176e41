// A headless run's input: timed pointer and key events read from a text file, one a line.
//
//   # comment (also after an event)
//   FRAME down X Y     the primary pointer touches at X, Y
//   FRAME move X Y     the pointer moves to X, Y
//   FRAME up           the pointer is released
//   FRAME key NAME     a key is pressed and released within the frame (names: Key.h)
//   FRAME keydown NAME / FRAME keyup NAME   a key held over several frames
//
// FRAME is a World::frameCount() value (the first frame is 1); frames never decrease. X and
// Y are pixels from the bottom-left of the screen, as Input::mousePosition reports them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Result.h"
#include "platform/input/Key.h"

namespace tw {

struct InputEvent {
    enum class Kind : uint8_t { Down, Move, Up, KeyDown, KeyUp };

    /// Frame at whose start the event is fed (World::frameCount(), from 1).
    uint64_t frame = 1;
    Kind kind = Kind::Move;
    /// Pixels from the bottom-left; Down and Move only.
    Vec2 position{0};
    /// KeyDown and KeyUp only.
    Key key = Key::Space;
    /// Line of the script the event came from, for messages.
    int line = 0;
};

class InputScript {
public:
    /// Reads a script; `fileName` names it in messages. A malformed line gives
    /// "FILE:LINE: what is wrong" and no script.
    static Result<InputScript> Parse(std::string_view text, std::string_view fileName);
    /// Reads the script in `file`.
    static Result<InputScript> Load(const std::filesystem::path& file);

    /// Events in feeding order; a `key` line gives a KeyDown and a KeyUp of one frame.
    const std::vector<InputEvent>& events() const { return events_; }
    /// Frame of the last event, 0 for an empty script.
    uint64_t lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

private:
    std::vector<InputEvent> events_;
};

}  // namespace tw
