// A finger for tests: presses, drags and releases fed into the world's Input exactly as the
// window feeds them, so a test drives the game the way a player does. Positions are pixels
// from the bottom-left. Events fed between frames show in the next frame.
#pragma once

#include "platform/core/World.h"
#include "platform/input/Input.h"

namespace tw::test {

class ScriptedPointer {
public:
    explicit ScriptedPointer(World& world) : input_(world.System<Input>()) {}

    void Down(float x, float y) { input_.PointerDown(x, y); }
    void Down(Vec2 p) { Down(p.x, p.y); }
    void Move(float x, float y) { input_.PointerMove(x, y); }
    void Move(Vec2 p) { Move(p.x, p.y); }
    void Up() { input_.PointerUp(); }
    /// A press and a release for the same frame.
    void Tap(float x, float y) {
        Down(x, y);
        Up();
    }
    /// A key press and release for the same frame.
    void Press(Key key) {
        input_.KeyDown(key);
        input_.KeyUp(key);
    }

    Input& input() const { return input_; }

private:
    Input& input_;
};

}  // namespace tw::test
