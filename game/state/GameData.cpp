#include "game/state/GameData.h"

#include <algorithm>
#include <cstdint>

namespace tw::Models {

int32_t GameData::GetMaterialCount(MaterialType materialType) const {
    const int32_t* count = Materials.Find(materialType);
    return count ? *count : 0;
}

namespace {
// A count the player owns is never below 0, and a sum past the int32 range stops at its top
// instead of wrapping to a negative count that a save would then keep.
int32_t Saturated(int64_t count) {
    return static_cast<int32_t>(std::clamp<int64_t>(count, 0, INT32_MAX));
}
}  // namespace

int32_t GameData::AddMaterial(MaterialType materialType, int32_t count) {
    const int32_t* current = Materials.Find(materialType);
    const int64_t sum = static_cast<int64_t>(current ? *current : 0) + count;
    return Materials.Set(materialType, Saturated(sum));
}

int32_t GameData::RaiseLevel() {
    return TotalLevel = Saturated(static_cast<int64_t>(TotalLevel) + 1);
}

int32_t GameData::SetMaterial(MaterialType materialType, int32_t count) {
    return Materials.Set(materialType, Saturated(count));
}

}  // namespace tw::Models
