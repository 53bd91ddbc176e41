#include "platform/core/FloatChars.h"

#ifdef _LIBCPP_VERSION
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#endif

namespace tw {

#ifndef _LIBCPP_VERSION

std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
    return std::from_chars(first, last, value);
}

std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
    return std::from_chars(first, last, value);
}

std::to_chars_result FloatToChars(char* first, char* last, float value) {
    return std::to_chars(first, last, value);
}

#else

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool StartsWithNoCase(const char* p, const char* last, const char* word) {
    const size_t n = std::strlen(word);
    if (static_cast<size_t>(last - p) < n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if ((p[i] | 0x20) != word[i])
            return false;
    return true;
}

// The end of the longest prefix of [first, last) that std::from_chars's general format reads,
// or nullptr when there is none.
const char* NumberEnd(const char* first, const char* last) {
    const char* p = first;
    if (p != last && *p == '-')
        ++p;
    if (StartsWithNoCase(p, last, "infinity"))
        return p + 8;
    if (StartsWithNoCase(p, last, "inf"))
        return p + 3;
    if (StartsWithNoCase(p, last, "nan")) {
        p += 3;
        // "nan(chars)": letters, digits and underscores inside the brackets.
        const char* q = p;
        if (q != last && *q == '(') {
            ++q;
            while (q != last &&
                   (IsDigit(*q) || ((*q | 0x20) >= 'a' && (*q | 0x20) <= 'z') || *q == '_'))
                ++q;
            if (q != last && *q == ')')
                return q + 1;
        }
        return p;
    }
    bool digits = false;
    while (p != last && IsDigit(*p)) {
        ++p;
        digits = true;
    }
    if (p != last && *p == '.') {
        ++p;
        while (p != last && IsDigit(*p)) {
            ++p;
            digits = true;
        }
    }
    if (!digits)
        return nullptr;
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-'))
            ++q;
        if (q != last && IsDigit(*q)) {
            while (q != last && IsDigit(*q))
                ++q;
            p = q;
        }
    }
    return p;
}

template <typename T, typename Parse>
std::from_chars_result FromChars(const char* first, const char* last, T& value, Parse parse) {
    const char* end = NumberEnd(first, last);
    if (!end)
        return {first, std::errc::invalid_argument};
    // Only the C locale exists where this runs, so strtod reads a point as the decimal mark.
    const std::string text(first, end);
    errno = 0;
    char* parsedEnd = nullptr;
    const T v = parse(text.c_str(), &parsedEnd);
    if (errno == ERANGE && (std::isinf(v) || v == 0))  // not a subnormal: that is read
        return {end, std::errc::result_out_of_range};
    value = v;
    return {end, std::errc{}};
}

}  // namespace

std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
    return FromChars(first, last, value, [](const char* s, char** e) { return std::strtof(s, e); });
}

std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
    return FromChars(first, last, value, [](const char* s, char** e) { return std::strtod(s, e); });
}

std::to_chars_result FloatToChars(char* first, char* last, float value) {
    // As std::to_chars: the fewest significant digits that read back as the same float (9
    // always do), written plain or with an exponent, whichever is shorter (plain on a tie).
    char text[64];
    int n = std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    if (std::isfinite(value)) {
        char scientific[32];
        int digits = 1;
        for (; digits < 9; ++digits) {
            std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1,
                          static_cast<double>(value));
            if (std::strtof(scientific, nullptr) == value)
                break;
        }
        n = std::snprintf(text, sizeof text, "%.*e", digits - 1, static_cast<double>(value));
        // Plain: as many decimals as the digits need, none past them.
        for (int decimals = 0; decimals <= 50; ++decimals) {
            char plain[128];
            const int m =
                std::snprintf(plain, sizeof plain, "%.*f", decimals, static_cast<double>(value));
            if (m > 0 && m <= n && std::strtof(plain, nullptr) == value) {
                std::memcpy(text, plain, static_cast<size_t>(m) + 1);
                n = m;
                break;
            }
            if (m > n)
                break;
        }
    }
    if (n < 0 || n > last - first)
        return {last, std::errc::value_too_large};
    std::memcpy(first, text, static_cast<size_t>(n));
    return {first + n, std::errc{}};
}

#endif

}  // namespace tw
