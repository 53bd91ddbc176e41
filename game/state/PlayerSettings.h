// The player's choices that the game record has no member for (its member list is fixed by
// its file format, which older saves rely on): kept in "/Settings.json" beside it, written
// whole on every change like the record.
//
//   {"ShadowsOff": true}
//
// A field left out keeps its default, so a file from an older build still reads; a field of
// the wrong type or one this build does not know rejects the file, naming the field.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Result.h"

namespace tw {

struct PlayerSettings {
    static constexpr const char* kSaveName = "/Settings.json";

    /// Sunlight casts no shadows (a slow phone plays faster).
    bool ShadowsOff = false;
};

std::vector<uint8_t> EncodePlayerSettings(const PlayerSettings& settings);
/// The error names the file and the field.
Result<PlayerSettings> DecodePlayerSettings(std::span<const uint8_t> bytes);

}  // namespace tw
