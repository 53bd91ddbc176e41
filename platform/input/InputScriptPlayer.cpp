/*
 * Feeds a script's events into the world's Input as frames begin, holding the index of the first
 * event not yet fed. SetScript rewinds that index and BeginFrame moves it forward, so each event
 * is fed once.
 */
#include "platform/input/InputScriptPlayer.h"

#include "platform/input/Input.h"

namespace tw {

InputScriptPlayer::InputScriptPlayer(World& world) : world_(world), input_(world.System<Input>()) {}

void InputScriptPlayer::SetScript(InputScript script) {
    script_ = std::move(script);
    next_ = 0;
}

void InputScriptPlayer::BeginFrame() {
    const auto& events = script_.events();
    const uint64_t frame = world_.frameCount();
    // Events of past frames are fed too: a script set just before frame 10 delivers its events for
    // frames 1 to 10 together.
    for (; next_ < events.size() && events[next_].frame <= frame; ++next_) {
        const InputEvent& e = events[next_];
        switch (e.kind) {
            case InputEvent::Kind::Down:
                input_.PointerDown(e.position.x, e.position.y);
                break;
            case InputEvent::Kind::Move:
                input_.PointerMove(e.position.x, e.position.y);
                break;
            case InputEvent::Kind::Up:
                input_.PointerUp();
                break;
            case InputEvent::Kind::KeyDown:
                input_.KeyDown(e.key);
                break;
            case InputEvent::Kind::KeyUp:
                input_.KeyUp(e.key);
                break;
        }
    }
}

}  // namespace tw
