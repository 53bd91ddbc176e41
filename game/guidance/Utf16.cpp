#include "game/guidance/Utf16.h"

namespace tw {

namespace {

// Bytes of the UTF-8 sequence at `i` and its UTF-16 units; a malformed start counts as one
// byte and one unit, so a damaged text still types out and never reads past the end.
void NextChar(std::string_view s, size_t i, size_t& bytes, int32_t& units) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = 1;
    if (c >= 0xf0 && c <= 0xf4)
        n = 4;
    else if (c >= 0xe0)
        n = c <= 0xef ? 3 : 1;
    else if (c >= 0xc2)
        n = 2;
    if (n > 1) {
        if (i + n > s.size())
            n = 1;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xc0) != 0x80)
                n = 1;
    }
    bytes = n;
    units = n == 4 ? 2 : 1;
}

}  // namespace

int32_t Utf16Length(std::string_view utf8) {
    int32_t total = 0;
    for (size_t i = 0; i < utf8.size();) {
        size_t bytes = 0;
        int32_t units = 0;
        NextChar(utf8, i, bytes, units);
        total += units;
        i += bytes;
    }
    return total;
}

int32_t Utf8Characters(std::string_view utf8) {
    int32_t total = 0;
    for (size_t i = 0; i < utf8.size(); ++total) {
        size_t bytes = 0;
        int32_t units = 0;
        NextChar(utf8, i, bytes, units);
        i += bytes;
    }
    return total;
}

std::string Utf16Prefix(std::string_view utf8, int32_t units) {
    int32_t total = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        size_t bytes = 0;
        int32_t u = 0;
        NextChar(utf8, i, bytes, u);
        if (total + u > units)
            break;
        total += u;
        i += bytes;
    }
    return std::string(utf8.substr(0, i));
}

}  // namespace tw
