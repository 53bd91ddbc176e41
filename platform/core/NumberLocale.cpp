#include "platform/core/NumberLocale.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>

namespace tw {

namespace {
std::string& Separator() {
    static std::string separator = ".";
    return separator;
}

// Longer than any separator a locale defines: a value past it is not a separator.
constexpr size_t kLongestSeparator = 8;

/// The name the C library will look up for `name`, for the message when it is missing.
std::string EffectiveName(const std::string& name) {
    if (!name.empty())
        return name;
    for (const char* var : {"LC_ALL", "LC_NUMERIC", "LANG"})
        if (const char* v = std::getenv(var); v && *v)
            return v;
    return "C";
}
}  // namespace

const std::string& DecimalSeparator() {
    return Separator();
}

void SetDecimalSeparator(std::string separator) {
    if (separator.empty() || separator.size() > kLongestSeparator)
        separator.assign(1, '.');
    Separator() = std::move(separator);
}

Status UseNumberLocale(const std::string& name) {
    // A locale object of its own, read and freed here: the process's C locale stays "C", so
    // nothing else that prints or parses numbers changes with the player's choice.
    locale_t loc = newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(nullptr));
    if (loc == static_cast<locale_t>(nullptr))
        return Error{"locale \"" + EffectiveName(name) +
                     "\" is not installed; numbers keep the decimal point"};
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    SetDecimalSeparator(radix ? std::string(radix) : std::string("."));
    freelocale(loc);
    return {};
}

}  // namespace tw
