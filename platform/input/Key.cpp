/*
 * Converts between Key values and the names input scripts use. Both directions read one table
 * whose positions are the enum's values: KeyName indexes it, and KeyFromName scans it and turns
 * the position it finds back into a Key.
 */
#include "platform/input/Key.h"

#include <array>

namespace tw {

namespace {

// Names must stand in the order of the enum in Key.h. The array size rejects a surplus name at
// compile time, but a missing one only leaves an empty name at the end.
constexpr std::array<std::string_view, kKeyCount> kNames = {
    "space", "return", "escape", "tab",       "backspace",  "backquote",   "up",
    "down",  "left",   "right",  "leftshift", "rightshift", "leftcontrol", "rightcontrol",
    "a",     "b",      "c",      "d",         "e",          "f",           "g",
    "h",     "i",      "j",      "k",         "l",          "m",           "n",
    "o",     "p",      "q",      "r",         "s",          "t",           "u",
    "v",     "w",      "x",      "y",         "z",          "0",           "1",
    "2",     "3",      "4",      "5",         "6",          "7",           "8",
    "9",     "f1",     "f2",     "f3",        "f4",         "f5",          "f6",
    "f7",    "f8",     "f9",     "f10",       "f11",        "f12",
};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only `a` is lowered, so `b` must already be lower case, as the table's names are.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != b[i])
            return false;
    return true;
}

}  // namespace

std::string_view KeyName(Key key) {
    const auto i = static_cast<size_t>(key);
    return i < kNames.size() ? kNames[i] : std::string_view{};
}

std::optional<Key> KeyFromName(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i)
        if (EqualsIgnoringCase(name, kNames[i]))
            return static_cast<Key>(i);
    return std::nullopt;
}

}  // namespace tw
