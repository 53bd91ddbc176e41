// Material kinds: the keys of the ledger. The values are stored in save files, so they are
// never renumbered; a new kind takes the next free value.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tw {

enum class MaterialType : int32_t {
    Wood = 0,
    Stone = 1,
    Coffin = 2,
    TombStone = 3,
    Coffin_Empty = 4,
    Coin = 5,
    Corpse = 6,
    Marble = 7,
    Lumber = 8,
};

/// Number of kinds; values run from 0 to MaterialTypeCount - 1 without gaps.
inline constexpr int32_t MaterialTypeCount = 9;

/// True when `value` is the stored value of a kind this build knows.
constexpr bool IsMaterialType(int32_t value) {
    return value >= 0 && value < MaterialTypeCount;
}

/// The kind's name as written in code and in JSON ("Coffin_Empty"); empty for an unknown value.
std::string_view MaterialTypeName(MaterialType type);

/// The kind named `name` (exact, case-sensitive), or nothing for an unknown name.
std::optional<MaterialType> ParseMaterialType(std::string_view name);

}  // namespace tw
