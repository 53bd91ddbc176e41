// The player's input for the current frame: the primary pointer (the left mouse button or the
// first touch) and the keyboard. The window and the headless script feed events between or at
// the start of frames; components read them during the frame.
//
// Frame rule: a went-down or went-up flag belongs to exactly one frame. Events fed before a
// frame (or in a BeginFrame hook) show in that frame; the flags are cleared at the frame's
// EndFrame. A press and a release fed for the same frame both report, and the pointer (or key)
// then also reads as held for that frame, so "held during this frame" sees a quick tap.
#pragma once

#include <bitset>

#include "platform/core/Math.h"
#include "platform/core/World.h"
#include "platform/input/Key.h"

namespace tw {

class Input : public WorldSystem {
public:
    explicit Input(World& world);

    // --- Reading (game code) -----------------------------------------------------------
    /// The primary pointer went down this frame. Only button 0 exists; others read false.
    bool GetMouseButtonDown(int button) const;
    /// The primary pointer is down, or went down this frame.
    bool GetMouseButton(int button) const;
    /// The primary pointer went up this frame.
    bool GetMouseButtonUp(int button) const;
    /// Last known pointer position in pixels from the bottom-left of the screen, z 0. It
    /// keeps its value after the pointer goes up.
    Vec3 mousePosition() const { return Vec3(position_, 0); }
    /// Touches this frame: 1 while the primary pointer is down or went down or up this
    /// frame, else 0 (only the primary pointer is modelled).
    int touchCount() const;

    /// The key went down this frame.
    bool GetKeyDown(Key key) const { return keyDown_[Index(key)]; }
    /// The key is held, or went down this frame.
    bool GetKey(Key key) const { return keyHeld_[Index(key)] || keyDown_[Index(key)]; }
    /// The key went up this frame.
    bool GetKeyUp(Key key) const { return keyUp_[Index(key)]; }

    // --- Feeding (the platform window, the input script, tests) ----------------------------
    /// The primary pointer touches at (x, y) pixels from the bottom-left. While it is already
    /// down this only moves it (a second button or finger is not a new press).
    void PointerDown(float x, float y);
    /// The pointer is at (x, y) pixels from the bottom-left, down or hovering.
    void PointerMove(float x, float y);
    /// The primary pointer is released where it last was; ignored while it is up.
    void PointerUp();
    /// A key goes down; ignored while it is held (keyboard auto-repeat).
    void KeyDown(Key key);
    /// A key goes up; ignored while it is up.
    void KeyUp(Key key);

    void EndFrame() override;

private:
    static size_t Index(Key key) { return static_cast<size_t>(key); }

    Vec2 position_{0};
    bool held_ = false;
    bool wentDown_ = false;
    bool wentUp_ = false;
    std::bitset<kKeyCount> keyHeld_;
    std::bitset<kKeyCount> keyDown_;
    std::bitset<kKeyCount> keyUp_;
};

}  // namespace tw
