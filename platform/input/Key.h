// Keyboard keys the game and its debug tools read, with the names input scripts use.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tw {

/// A–Z, Alpha0–Alpha9 and F1–F12 are unbroken runs, so a platform key code can be mapped by
/// offset within a run.
enum class Key : uint8_t {
    Space,
    Return,
    Escape,
    Tab,
    Backspace,
    Backquote,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
};

/// Number of keys in `Key`, for tables indexed by key.
inline constexpr int kKeyCount = static_cast<int>(Key::F12) + 1;

/// Script name of a key: "space", "escape", "q", "0", "f1", "backquote", "up", ...
std::string_view KeyName(Key key);

/// The key a script name stands for, ignoring case; empty for an unknown name.
std::optional<Key> KeyFromName(std::string_view name);

}  // namespace tw
