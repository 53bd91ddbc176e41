/*
 * Produces repeatable pseudo-random values from two 64-bit words of state. Every number and GUID
 * draws through NextU64, so adding, dropping or reordering a draw changes what follows for the
 * same seed.
 */
#include "platform/core/Random.h"

namespace tw {

static uint64_t SplitMix(uint64_t& x) {
    uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// SplitMix steps `seed` in place, so the two words differ and are never both zero, a state the
// generator could not leave.
void Random::Seed(uint64_t seed) {
    state_[0] = SplitMix(seed);
    state_[1] = SplitMix(seed);
}

uint64_t Random::NextU64() {
    // xorshift128+: small, fast and good enough for gameplay.
    uint64_t s1 = state_[0];
    const uint64_t s0 = state_[1];
    state_[0] = s0;
    s1 ^= s1 << 23;
    state_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
    return state_[1] + s0;
}

int32_t Random::Range(int32_t minInclusive, int32_t maxExclusive) {
    if (maxExclusive <= minInclusive)
        return minInclusive;
    // Widened to 64 bits because the span may exceed an int32_t; -2 to 3 gives 5, hence offsets 0
    // to 4.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(maxExclusive) - minInclusive);
    return static_cast<int32_t>(minInclusive + static_cast<int64_t>(NextU64() % span));
}

float Random::Value() {
    // The top 24 bits fit a float exactly, so the largest result is 16777215/16777216.
    return static_cast<float>(NextU64() >> 40) / static_cast<float>(1 << 24);
}

float Random::Range(float minInclusive, float maxInclusive) {
    return minInclusive + (maxInclusive - minInclusive) * Value();
}

std::string Random::Guid() {
    static const char* hex = "0123456789abcdef";
    const uint64_t a = NextU64(), b = NextU64();
    unsigned char bytes[16];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(a >> (i * 8));
    for (int i = 0; i < 8; ++i)
        bytes[8 + i] = static_cast<unsigned char>(b >> (i * 8));
    // Version and variant bits: FF becomes 4F here and BF in byte 8.
    bytes[6] = (bytes[6] & 0x0F) | 0x40;
    bytes[8] = (bytes[8] & 0x3F) | 0x80;
    std::string out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out.push_back('-');
        out.push_back(hex[bytes[i] >> 4]);
        out.push_back(hex[bytes[i] & 0xF]);
    }
    return out;
}

}  // namespace tw
