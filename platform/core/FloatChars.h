// Locale-free conversions of floating-point numbers to and from text: std::from_chars and
// std::to_chars where the standard library has them for floating point, and a replacement
// with the same results where it does not (libc++, used by the web build).
#pragma once

#include <charconv>

namespace tw {

/// std::from_chars in the general format: no leading spaces or '+', no hex; "inf" and "nan"
/// as the standard reads them. A number beyond the type's range gives result_out_of_range
/// and leaves `value` as it was.
std::from_chars_result FloatFromChars(const char* first, const char* last, float& value);
std::from_chars_result FloatFromChars(const char* first, const char* last, double& value);
/// std::to_chars's shortest form that reads back as the same float.
std::to_chars_result FloatToChars(char* first, char* last, float value);

}  // namespace tw
