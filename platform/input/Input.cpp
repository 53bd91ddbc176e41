/*
 * Keeps two kinds of state: the held flags and position last across frames, while the went-down
 * and went-up flags gather from the feeding calls until EndFrame clears them, so EndFrame has to
 * follow the frame's readers.
 */
#include "platform/input/Input.h"

namespace tw {

Input::Input(World& /*world*/) {}

bool Input::GetMouseButtonDown(int button) const {
    return button == 0 && wentDown_;
}

bool Input::GetMouseButton(int button) const {
    return button == 0 && (held_ || wentDown_);
}

bool Input::GetMouseButtonUp(int button) const {
    return button == 0 && wentUp_;
}

int Input::touchCount() const {
    return held_ || wentDown_ || wentUp_ ? 1 : 0;
}

void Input::PointerDown(float x, float y) {
    position_ = Vec2(x, y);
    // The position is already updated here, so a repeated press moves the pointer without raising
    // a second went-down flag.
    if (held_)
        return;
    held_ = true;
    wentDown_ = true;
}

void Input::PointerMove(float x, float y) {
    position_ = Vec2(x, y);
}

void Input::PointerUp() {
    if (!held_)
        return;
    held_ = false;
    wentUp_ = true;
}

void Input::KeyDown(Key key) {
    const size_t i = Index(key);
    if (keyHeld_[i])
        return;
    keyHeld_[i] = true;
    keyDown_[i] = true;
}

void Input::KeyUp(Key key) {
    const size_t i = Index(key);
    if (!keyHeld_[i])
        return;
    keyHeld_[i] = false;
    keyUp_[i] = true;
}

void Input::EndFrame() {
    wentDown_ = false;
    wentUp_ = false;
    keyDown_.reset();
    keyUp_.reset();
}

}  // namespace tw
