// The swing paths of punch and shake tweens: a few segments of offsets from the start value,
// the last returning to it exactly.
#pragma once

#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Random.h"
#include "platform/tween/Ease.h"

namespace tw {

/// Segment i runs from the previous offset (zero before the first) to `offsets[i]`, ending at
/// normalised time `ends[i]`, eased by `segmentEase` within the segment. The last offset is
/// exactly zero and the last end exactly 1.
struct OffsetPath {
    std::vector<Vec3> offsets;
    std::vector<float> ends;
    Ease segmentEase = Ease::Linear;

    /// Offset at normalised time `t` (clamped to 0..1); exactly zero at t = 1.
    Vec3 At(float t) const;
};

/// Number of swings of a punch or shake: max(2, int(vibrato x duration)).
int SwingCount(int vibrato, float duration);

/// A punch: swings to `punch`, then alternately back past the start (scaled by
/// `elasticity`) and forward, with a strength falling by |punch| / N per segment, and back
/// to the start. Segment i lasts a time proportional to i + 1; each segment eases OutQuad.
OffsetPath PunchPath(Vec3 punch, float duration, int vibrato, float elasticity);

/// A shake: each swing's direction turns by 180 degrees plus or minus a random angle up to
/// `randomness` degrees, scaled per axis by `strength`; the last returns to the start.
/// With `fadeOut` the magnitude falls linearly and segment i lasts a time proportional to
/// i + 1, otherwise all segments are equal. Linear within segments. Draws from `rng`.
OffsetPath ShakePath(Vec3 strength, float duration, int vibrato, float randomness, bool fadeOut,
                     Random& rng);

}  // namespace tw
