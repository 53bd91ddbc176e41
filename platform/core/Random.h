// The game's one seeded random generator: whole numbers, floats and GUID text. Headless runs
// with the same seed repeat exactly.
#pragma once

#include <cstdint>
#include <string>

namespace tw {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);

    /// A whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
    int32_t Range(int32_t minInclusive, int32_t maxExclusive);
    /// A float in [minInclusive, maxInclusive].
    float Range(float minInclusive, float maxInclusive);
    /// A float in [0, 1].
    float Value();
    /// Random version-4 GUID text, "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx", lower case.
    std::string Guid();
    uint64_t NextU64();

private:
    uint64_t state_[2];
};

}  // namespace tw
