// Guide texts are typed out in UTF-16 code units, as the level data counts them, while
// labels hold UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tw {

/// Length of `utf8` in UTF-16 code units; a malformed byte counts as one unit.
int32_t Utf16Length(std::string_view utf8);
/// Characters (code points) of `utf8`; a malformed byte counts as one.
int32_t Utf8Characters(std::string_view utf8);
/// The longest whole-character start of `utf8` that is at most `units` UTF-16 code units
/// long: a character that needs two units is left out until both are typed.
std::string Utf16Prefix(std::string_view utf8, int32_t units);

}  // namespace tw
