// The player's number format: the decimal separator of the locale the player chose (the
// environment's LC_ALL, LC_NUMERIC or LANG, as the C library reads them). Only numbers shown
// to the player use it; save files, scene data, logs and messages keep the C locale's point,
// so the process's own C locale is never switched.
#pragma once

#include <string>

#include "platform/core/Result.h"

namespace tw {

/// The separator between the whole part and the decimals of a number shown to the player:
/// "." until a locale is chosen, possibly several bytes (UTF-8). Main thread.
const std::string& DecimalSeparator();

/// Sets the separator directly (a platform that learns the player's choice another way).
/// An empty one is refused and the point kept.
void SetDecimalSeparator(std::string separator);

/// Takes the separator from the locale `name` ("de_DE.UTF-8"); an empty name means the
/// environment's. A locale that is not installed changes nothing and the error names it.
Status UseNumberLocale(const std::string& name);

}  // namespace tw
