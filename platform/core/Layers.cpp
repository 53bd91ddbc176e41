/*
 * Translates between layer names and indices through a fixed table, where an entry's position is
 * its layer number. GetMask builds on NameToLayer to turn a list of names into a bit mask. Tags
 * live in a separate table and are only checked for membership. Both tables are constant and
 * searched from the front, so the functions share no changing state and need no order of calls.
 */
#include "platform/core/Layers.h"

#include <array>

namespace tw {

namespace {
// Indices 0..5 follow the usual engine defaults; the game's own layers come after them.
constexpr std::array<std::string_view, kLayerCount> kLayers = {"Default",
                                                               "TransparentFX",
                                                               "Ignore Raycast",
                                                               "",
                                                               "Water",
                                                               "UI",
                                                               "Player",
                                                               "Mine",
                                                               "Grave",
                                                               "PickableObject",
                                                               "Floor",
                                                               "Platforms",
                                                               "PlatformParent",
                                                               "PlatformWall",
                                                               "Bridge",
                                                               "Item",
                                                               "Trigger",
                                                               "Road",
                                                               "",
                                                               "",
                                                               "",
                                                               "",
                                                               "",
                                                               "",
                                                               "",
                                                               "",
                                                               "",
                                                               "",
                                                               "",
                                                               "",
                                                               "",
                                                               ""};

// Position means nothing here, unlike in kLayers. "Player" and "Grave" occur in both tables, but a
// tag and a layer of the same name are not connected. The array size must follow the number of
// entries.
constexpr std::array<std::string_view, 9> kTags = {"Untagged",       "Respawn",     "Finish",
                                                   "EditorOnly",     "MainCamera",  "Player",
                                                   "GameController", "MiningGroup", "Grave"};
}  // namespace

int NameToLayer(std::string_view name) {
    // Refused before the search, so an empty name cannot match an unnamed entry.
    if (name.empty())
        return -1;
    // The match is exact and case-sensitive: "Water" gives 4, "water" gives -1.
    for (int i = 0; i < kLayerCount; ++i)
        if (kLayers[i] == name)
            return i;
    return -1;
}

std::string_view LayerToName(int layer) {
    // An index out of range and an unnamed layer both give an empty view, so callers cannot tell
    // them apart. The views refer to string literals and stay valid for the whole run.
    return layer >= 0 && layer < kLayerCount ? kLayers[layer] : std::string_view{};
}

uint32_t GetMask(std::initializer_list<std::string_view> names) {
    uint32_t mask = 0;
    for (auto n : names) {
        const int l = NameToLayer(n);
        // Shifting by -1 would be undefined, so unknown names are dropped here. "Water" and "UI"
        // are layers 4 and 5 and give 16 + 32 = 48; a repeated name sets the same bit again.
        if (l >= 0)
            mask |= 1u << l;
    }
    return mask;
}

bool IsKnownTag(std::string_view tag) {
    for (auto t : kTags)
        if (t == tag)
            return true;
    return false;
}

}  // namespace tw
