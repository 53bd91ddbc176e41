#include "game/state/GameData.h"

namespace tw::Models {

int32_t GameData::GetMaterialCount(MaterialType materialType) const {
    const int32_t* count = Materials.Find(materialType);
    return count ? *count : 0;
}

int32_t GameData::AddMaterial(MaterialType materialType, int32_t count) {
    const int32_t* current = Materials.Find(materialType);
    if (!current) {
        return Materials.Set(materialType, count);
    }
    // Counts wrap on overflow as the original 32-bit arithmetic did; signed overflow would be
    // undefined here, unsigned is not.
    const auto sum =
        static_cast<int32_t>(static_cast<uint32_t>(*current) + static_cast<uint32_t>(count));
    return Materials.Set(materialType, sum);
}

int32_t GameData::SetMaterial(MaterialType materialType, int32_t count) {
    return Materials.Set(materialType, count);
}

}  // namespace tw::Models
