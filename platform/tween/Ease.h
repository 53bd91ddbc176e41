// Easing curves: map a tween's normalised time 0..1 to its progress. Every curve starts at 0
// and ends at 1; the Back and Elastic curves overshoot in between.
#pragma once

#include <cstdint>

#include "platform/core/Math.h"
#include "platform/scene/Reflect.h"

namespace tw {

enum class Ease : int32_t {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};

/// Progress of curve `ease` at normalised time `t`; `t` is clamped to 0..1 first, and the
/// ends map exactly to 0 and 1.
float Evaluate(Ease ease, float t);

/// Cubic ease-in-out 3t^2 - 2t^3 over 0..1 (camera blends).
inline float SmoothStep01(float t) {
    t = Clamp01(t);
    return t * t * (3 - 2 * t);
}

}  // namespace tw

TW_ENUM_NAMES(tw::Ease, {"Linear", tw::Ease::Linear}, {"InSine", tw::Ease::InSine},
              {"OutSine", tw::Ease::OutSine}, {"InOutSine", tw::Ease::InOutSine},
              {"InQuad", tw::Ease::InQuad}, {"OutQuad", tw::Ease::OutQuad},
              {"InOutQuad", tw::Ease::InOutQuad}, {"InCubic", tw::Ease::InCubic},
              {"OutCubic", tw::Ease::OutCubic}, {"InOutCubic", tw::Ease::InOutCubic},
              {"InQuart", tw::Ease::InQuart}, {"OutQuart", tw::Ease::OutQuart},
              {"InOutQuart", tw::Ease::InOutQuart}, {"InQuint", tw::Ease::InQuint},
              {"OutQuint", tw::Ease::OutQuint}, {"InOutQuint", tw::Ease::InOutQuint},
              {"InExpo", tw::Ease::InExpo}, {"OutExpo", tw::Ease::OutExpo},
              {"InOutExpo", tw::Ease::InOutExpo}, {"InCirc", tw::Ease::InCirc},
              {"OutCirc", tw::Ease::OutCirc}, {"InOutCirc", tw::Ease::InOutCirc},
              {"InBack", tw::Ease::InBack}, {"OutBack", tw::Ease::OutBack},
              {"InOutBack", tw::Ease::InOutBack}, {"InElastic", tw::Ease::InElastic},
              {"OutElastic", tw::Ease::OutElastic}, {"InOutElastic", tw::Ease::InOutElastic},
              {"InBounce", tw::Ease::InBounce}, {"OutBounce", tw::Ease::OutBounce},
              {"InOutBounce", tw::Ease::InOutBounce})
