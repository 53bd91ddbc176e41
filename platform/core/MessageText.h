// Text from outside (level data, scripts, the command line) put into a one-line message: a
// file can hold megabytes in one string, bytes that are not UTF-8, or a newline that would
// split the line a tool or a test reads.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

/// Longest value QuoteText shows before cutting it short.
inline constexpr size_t kShownValueBytes = 48;
/// Longest message OneLine leaves whole.
inline constexpr size_t kMessageBytes = 600;

/// `value` between `quote` characters, its content cut at a character boundary to at most
/// `maxBytes` with "..." after the closing quote; the quote character, backslashes, control
/// characters and bytes that are not UTF-8 are shown as escapes (\", \\, \n, \x1b), so the
/// result is valid UTF-8 on one line.
std::string QuoteText(std::string_view value, size_t maxBytes = kShownValueBytes, char quote = '"');

/// `message` with control characters and bytes that are not UTF-8 escaped, and its middle
/// replaced by " ... " when it is longer than `maxBytes` (the file at its start and what is
/// wrong at its end both stay).
std::string OneLine(std::string_view message, size_t maxBytes = kMessageBytes);

/// Length of the valid UTF-8 sequence starting at `s[i]`, or 0 when the bytes there are not
/// one (a stray continuation byte, an over-long form, a surrogate, a cut sequence).
size_t Utf8SequenceLength(std::string_view s, size_t i);

/// True when `s` is entirely valid UTF-8.
bool IsValidUtf8(std::string_view s);

}  // namespace tw
