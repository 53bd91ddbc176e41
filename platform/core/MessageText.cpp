/*
 * Turns arbitrary bytes into text that fits on one line of a message. Utf8SequenceLength decides
 * what counts as a character, AppendPrintable copies or escapes one at a time, and the public
 * functions walk their input by the byte count it returns. Limits are applied after escaping, so
 * they count bytes of output, not of input.
 */
#include "platform/core/MessageText.h"

#include <cstdio>

namespace tw {

// `i` must be inside `s`, as the first byte is read unchecked. The lead byte sets the length and
// narrows the second byte: E2 82 AC gives 3, while E0 80 80 gives 0 because 80 is below A0.
size_t Utf8SequenceLength(std::string_view s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80)
        return 1;
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte (RFC 3629, table 3-7)
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        n = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    // Checked before the later bytes are read, so a sequence cut off by the end of the text counts
    // as invalid.
    if (i + n > s.size())
        return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi)
        return 0;
    for (size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return n;
}

bool IsValidUtf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const size_t n = Utf8SequenceLength(s, i);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

namespace {

// Appends the character at s[i] in its printable form; returns how many bytes it took.
size_t AppendPrintable(std::string& out, std::string_view s, size_t i, char quote) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = Utf8SequenceLength(s, i);
    if (n > 1) {
        out.append(s.substr(i, n));
        return n;
    }
    if (n == 1 && c >= 0x20 && c != 0x7F) {
        if (quote && (c == static_cast<unsigned char>(quote) || c == '\\'))
            out += '\\';
        out += static_cast<char>(c);
        return 1;
    }
    // Control characters and bytes that start no valid sequence land here. Only one byte is
    // consumed, so reading picks up again at the very next byte.
    switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            out += buf;
        }
    }
    return 1;
}

std::string Printable(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        i += AppendPrintable(out, s, i, 0);
    return out;
}

// Largest prefix length of `s` not over `max` bytes that ends on a character boundary.
size_t CutAt(std::string_view s, size_t max) {
    if (s.size() <= max)
        return s.size();
    // With 61 C3 A9 and a `max` of 2, s[2] is a continuation byte, so the cut moves back to 1 and
    // drops the whole character.
    size_t cut = max;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

}  // namespace

std::string QuoteText(std::string_view value, size_t maxBytes, char quote) {
    std::string shown;
    bool cut = false;
    for (size_t i = 0; i < value.size();) {
        // Built apart so that an escape is added whole or not at all: with 3 bytes allowed, a, b
        // and a newline show as ab, since \n needs two.
        std::string one;
        const size_t used = AppendPrintable(one, value, i, quote);
        if (shown.size() + one.size() > maxBytes) {
            cut = true;
            break;
        }
        shown += one;
        i += used;
    }
    std::string out(1, quote);
    out += shown;
    out += quote;
    if (cut)
        out += "...";
    return out;
}

std::string OneLine(std::string_view message, size_t maxBytes) {
    std::string text = Printable(message);
    if (text.size() <= maxBytes)
        return text;
    const std::string_view all(text);
    const size_t headLen = CutAt(all, maxBytes / 2);
    // The tail starts at a character boundary at or after the cut point.
    size_t tailStart = text.size() - maxBytes / 2;
    while (tailStart < text.size() && (static_cast<unsigned char>(text[tailStart]) & 0xC0) == 0x80)
        ++tailStart;
    return std::string(all.substr(0, headLen)) + " ... " + std::string(all.substr(tailStart));
}

}  // namespace tw
