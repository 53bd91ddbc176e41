// The game's colours. Materials the player must tell apart (wood, stone, marble, coins,
// coffins, tombstones) differ in brightness as well as hue, and their models and icons
// differ in shape, so they stay distinct for colour-blind players and on dim screens.
// Colours are shown as given (display values, 0..1); lighting scales them.
#pragma once

#include <span>
#include <string_view>

#include "platform/core/Math.h"

namespace tw {

namespace palette {

inline constexpr Color kSky{0.62f, 0.80f, 0.94f, 1};
inline constexpr Color kGrass{0.46f, 0.70f, 0.33f, 1};
inline constexpr Color kSoil{0.58f, 0.42f, 0.27f, 1};
inline constexpr Color kWater{0.24f, 0.54f, 0.76f, 1};
inline constexpr Color kRoad{0.40f, 0.40f, 0.44f, 1};

// Materials of the ledger, darkest to brightest.
inline constexpr Color kCoffin{0.33f, 0.19f, 0.11f, 1};
inline constexpr Color kWood{0.55f, 0.35f, 0.17f, 1};
inline constexpr Color kStone{0.50f, 0.52f, 0.55f, 1};
inline constexpr Color kTombstone{0.66f, 0.67f, 0.70f, 1};
inline constexpr Color kCoin{1.00f, 0.82f, 0.18f, 1};
inline constexpr Color kMarble{0.96f, 0.95f, 0.92f, 1};

// Fixed parts of composite models.
inline constexpr Color kBark{0.36f, 0.24f, 0.14f, 1};
inline constexpr Color kBrass{0.85f, 0.68f, 0.25f, 1};
inline constexpr Color kEngraving{0.30f, 0.30f, 0.33f, 1};
inline constexpr Color kDeck{0.42f, 0.28f, 0.15f, 1};
inline constexpr Color kTrousers{0.20f, 0.24f, 0.38f, 1};
inline constexpr Color kSkin{0.95f, 0.76f, 0.60f, 1};
inline constexpr Color kCap{0.85f, 0.25f, 0.18f, 1};
inline constexpr Color kPitWall{0.40f, 0.28f, 0.17f, 1};
inline constexpr Color kPitFloor{0.30f, 0.20f, 0.12f, 1};
inline constexpr Color kIron{0.25f, 0.26f, 0.28f, 1};
inline constexpr Color kTyre{0.12f, 0.12f, 0.13f, 1};

struct Entry {
    std::string_view name;
    Color color;
};

/// The ledger materials with their colours, darkest first.
inline constexpr Entry kMaterials[] = {
    {"coffin", kCoffin},       {"wood", kWood}, {"stone", kStone},
    {"tombstone", kTombstone}, {"coin", kCoin}, {"marble", kMarble},
};

}  // namespace palette

/// Relative luminance (Rec. 709 weights) of a display colour, 0..1.
inline float Luminance(Color c) {
    return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

}  // namespace tw
