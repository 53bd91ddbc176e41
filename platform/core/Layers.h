// The 32 named physics layers and the tag names the level data may use.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace tw {

inline constexpr int kLayerCount = 32;

/// Layer index of a name, or -1 for an unknown name.
int NameToLayer(std::string_view name);
/// Name of a layer, or "" for an unnamed one.
std::string_view LayerToName(int layer);
/// Mask with the bit `1 << layer` set for each named layer; unknown names add nothing.
uint32_t GetMask(std::initializer_list<std::string_view> names);
/// True for a tag the level data may use.
bool IsKnownTag(std::string_view tag);

}  // namespace tw
