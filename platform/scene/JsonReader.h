// JSON from files the game does not control (level data, the kits' settings), read so that
// no file can exhaust the stack or the memory or abort the game with an exception.
//
// Nesting, key and string lengths are bounded while parsing, before anything is built;
// duplicate keys are refused (the second one would silently win); bytes that are not UTF-8
// are refused by the parser. A number too large for a double (1e400) is not an error here:
// it reads as an infinite number, so the field that receives it reports it as out of range
// with the usual object path and field name.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/core/Result.h"

namespace tw {

struct JsonLimits {
    /// Open objects and arrays at once. Level data nests about 12 deep today; 64 leaves
    /// room for deep scene trees and rich components.
    int maxDepth = 64;
    /// Longest object key: field, type and property names are short.
    size_t maxKeyBytes = 128;
    /// Longest string value: names, paths and the longest texts a level shows.
    size_t maxStringBytes = 16u << 10;
    /// Values in the whole file (every number, string, list and object counts one): each
    /// takes tens of bytes once built, so this bounds the memory a small file can claim.
    /// The game's largest scene holds about 1,500.
    size_t maxValues = 1'000'000;
};

/// Largest level-data file read (scenes, templates, definitions): many times the largest
/// scene, small enough for a phone.
inline constexpr size_t kMaxLevelFileBytes = 4u << 20;

/// Parses `text`; an error reads "FILE: line L, column C (at objects[0].name): what".
Result<nlohmann::json> ParseJson(std::string_view text, std::string_view file,
                                 const JsonLimits& limits = {});

/// Reads the regular file `path` of at most `maxBytes` bytes and parses it.
Result<nlohmann::json> ReadJsonFile(const std::filesystem::path& path, size_t maxBytes,
                                    const JsonLimits& limits = {});

/// A value for a message without printing it whole: a string shortened (QuoteText), a
/// number, true/false/null, or only the kind of a list or an object.
std::string DescribeValue(const nlohmann::json& j);

}  // namespace tw
