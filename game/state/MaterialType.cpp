/*
 * Translates between material kinds and their names through one table, so both directions agree.
 */
#include "game/state/MaterialType.h"

#include <array>

namespace tw {
namespace {

// Indexed by the enum's value: the order must follow MaterialType, or names attach to the wrong
// kinds.
constexpr std::array<std::string_view, MaterialTypeCount> kNames = {
    "Wood", "Stone", "Coffin", "TombStone", "Coffin_Empty", "Coin", "Corpse", "Marble", "Lumber",
};

}  // namespace

std::string_view MaterialTypeName(MaterialType type) {
    const auto value = static_cast<int32_t>(type);
    return IsMaterialType(value) ? kNames[static_cast<size_t>(value)] : std::string_view{};
}

std::optional<MaterialType> ParseMaterialType(std::string_view name) {
    for (size_t i = 0; i < kNames.size(); ++i) {
        if (kNames[i] == name) {
            return static_cast<MaterialType>(i);
        }
    }
    return std::nullopt;
}

}  // namespace tw
