/*
 * Builds the offset paths of punches and shakes and samples them. A path starts at zero and
 * reaches offsets[i] at time ends[i], so both arrays must have the same length. The builders leave
 * the last offset at zero, which brings the value back to its start.
 */
#include "platform/tween/TweenPath.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tw {

namespace {

/// Normalised segment ends for weights 1..n (growing) or all equal.
std::vector<float> SegmentEnds(int n, bool growing) {
    // Growing weights make later swings longer: n = 4 gives ends 0.1, 0.3, 0.6 and 1. n must be at
    // least 1, which SwingCount ensures.
    std::vector<float> ends(static_cast<size_t>(n));
    const float total = growing ? n * (n + 1) / 2.0f : static_cast<float>(n);
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        sum += growing ? static_cast<float>(i + 1) : 1.0f;
        ends[static_cast<size_t>(i)] = sum / total;
    }
    ends.back() = 1;
    return ends;
}

Vec3 ClampMagnitude(Vec3 v, float maxLength) {
    // A negative limit would otherwise flip the vector.
    maxLength = std::max(0.0f, maxLength);
    const float len = glm::length(v);
    return len > maxLength ? v * (maxLength / len) : v;
}

Vec3 RandomUnitVector(Random& rng) {
    // Uniform height and angle spread directions evenly over the sphere. Reordering the draws
    // would change seeded results.
    const float z = rng.Range(-1.0f, 1.0f);
    const float phi = rng.Range(0.0f, 2 * std::numbers::pi_v<float>);
    const float r = std::sqrt(std::max(0.0f, 1 - z * z));
    return {r * std::cos(phi), r * std::sin(phi), z};
}

}  // namespace

Vec3 OffsetPath::At(float t) const {
    if (offsets.empty())
        return Vec3(0);
    t = Clamp01(t);
    // Finds the first end not before t. With ends 0.1, 0.3, 0.6 and 1, t = 0.2 falls in segment 1,
    // halfway along.
    const auto it = std::lower_bound(ends.begin(), ends.end(), t);
    const size_t i = it == ends.end() ? ends.size() - 1 : static_cast<size_t>(it - ends.begin());
    const float begin = i == 0 ? 0 : ends[i - 1];
    const Vec3 from = i == 0 ? Vec3(0) : offsets[i - 1];
    const float span = ends[i] - begin;
    const float local = span > 0 ? (t - begin) / span : 1;
    // mix() is exact at 1, so the last segment lands exactly on the start value.
    return glm::mix(from, offsets[i], Evaluate(segmentEase, local));
}

int SwingCount(int vibrato, float duration) {
    // The product is truncated, so 10 x 0.35 gives 3; the minimum of 2 leaves one swing out and
    // one back.
    return std::max(2, static_cast<int>(static_cast<float>(vibrato) * duration));
}

OffsetPath PunchPath(Vec3 punch, float duration, int vibrato, float elasticity) {
    const int n = SwingCount(vibrato, duration);
    OffsetPath path;
    path.segmentEase = Ease::OutQuad;
    path.ends = SegmentEnds(n, true);
    path.offsets.resize(static_cast<size_t>(n), Vec3(0));
    const float magnitude = glm::length(punch);
    const float decay = magnitude / static_cast<float>(n);
    // Odd swings go backwards, scaled by elasticity. For length 4, n = 4 and elasticity 0.5 the
    // lengths are 4, 1.5 back, 2, then the untouched zero.
    for (int i = 0; i < n - 1; ++i) {
        const float strength = magnitude - decay * static_cast<float>(i);
        Vec3& o = path.offsets[static_cast<size_t>(i)];
        if (i == 0)
            o = punch;
        else if (i % 2 == 1)
            o = -ClampMagnitude(punch, strength * elasticity);
        else
            o = ClampMagnitude(punch, strength);
    }
    return path;
}

OffsetPath ShakePath(Vec3 strength, float duration, int vibrato, float randomness, bool fadeOut,
                     Random& rng) {
    const int n = SwingCount(vibrato, duration);
    OffsetPath path;
    path.segmentEase = Ease::Linear;
    path.ends = SegmentEnds(n, fadeOut);
    path.offsets.resize(static_cast<size_t>(n), Vec3(0));
    Vec3 dir = RandomUnitVector(rng);
    for (int i = 0; i < n - 1; ++i) {
        if (i > 0) {
            // Turn the reversed direction by up to `randomness` about an axis across it.
            Vec3 axis = Normalized(glm::cross(dir, RandomUnitVector(rng)));
            // A random vector parallel to dir gives no axis, so a fixed one is used, chosen to
            // avoid being parallel too.
            if (axis == Vec3(0))
                axis = Normalized(glm::cross(dir, std::abs(dir.x) < 0.9f ? kRight : kUp));
            const float angle = glm::radians(rng.Range(-randomness, randomness));
            dir = Normalized(glm::angleAxis(angle, axis) * -dir);
        }
        // With n = 4 the fade runs 1, 0.75, 0.5.
        const float fade = fadeOut ? 1 - static_cast<float>(i) / static_cast<float>(n) : 1;
        path.offsets[static_cast<size_t>(i)] = strength * dir * fade;
    }
    return path;
}

}  // namespace tw
