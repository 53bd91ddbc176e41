// The effects a feedback set is made of, as level data writes them: a list of objects, each
// naming its kind and then that kind's fields (any field left out keeps its default):
//
//   "effects": [
//     {"kind": "ScalePunch", "target": "/Canvas/CoinIcon", "punch": [0.3, 0.3, 0.3],
//      "duration": 0.3, "vibrato": 10, "elasticity": 1},
//     {"kind": "ParticleBurst", "at": "/Worker", "count": 12, "color": "#ffd700",
//      "speed": 3, "lifetime": 0.6, "size": 0.15, "gravity": 0},
//     {"kind": "Sound", "frequency": 880, "duration": 0.08, "volume": 0.4,
//      "waveform": "Square"},
//     {"kind": "Vibration", "durationMs": 40}
//   ]
#pragma once

#include <cstdint>
#include <variant>

#include "platform/core/GameObject.h"
#include "platform/feedback/ParticleBursts.h"
#include "platform/feedback/Tone.h"
#include "platform/scene/Reflect.h"

namespace tw {

enum class FeedbackKind : int32_t { ScalePunch, ParticleBurst, Sound, Vibration };

/// A punch of the target's local scale (see tween::PunchScale).
struct ScalePunchEffect {
    /// The object punched; an effect without one (or whose target is gone) does nothing.
    Ref<GameObject> target;
    Vec3 punch{0.2f, 0.2f, 0.2f};
    /// Seconds.
    float duration = 0.2f;
    int vibrato = 10;
    float elasticity = 1;

    static void Reflect(RecordBuilder<ScalePunchEffect>& b) {
        b.Field("target", &ScalePunchEffect::target);
        b.Field("punch", &ScalePunchEffect::punch);
        b.Field("duration", &ScalePunchEffect::duration);
        b.Field("vibrato", &ScalePunchEffect::vibrato);
        b.Field("elasticity", &ScalePunchEffect::elasticity);
    }
};

/// A burst of particles (see ParticleBursts): the burst's own settings, and where it appears.
struct ParticleBurstEffect : BurstSettings {
    /// Where the burst appears; null (or gone): the feedback player's own position.
    Ref<GameObject> at;

    static void Reflect(RecordBuilder<ParticleBurstEffect>& b) {
        using E = ParticleBurstEffect;
        b.Field("at", &E::at);
        b.Field("count", static_cast<int E::*>(&BurstSettings::count));
        b.Field("color", static_cast<Color E::*>(&BurstSettings::color));
        b.Field("speed", static_cast<float E::*>(&BurstSettings::speed));
        b.Field("lifetime", static_cast<float E::*>(&BurstSettings::lifetime));
        b.Field("size", static_cast<float E::*>(&BurstSettings::size));
        b.Field("gravity", static_cast<float E::*>(&BurstSettings::gravity));
    }
};

/// A synthesized tone (see Audio).
using SoundEffect = Tone;

/// A vibration of the phone (see Haptics).
struct VibrationEffect {
    int durationMs = 50;

    static void Reflect(RecordBuilder<VibrationEffect>& b) {
        b.Field("durationMs", &VibrationEffect::durationMs);
    }
};

struct FeedbackEffect {
    /// Alternatives in the order of FeedbackKind.
    std::variant<ScalePunchEffect, ParticleBurstEffect, SoundEffect, VibrationEffect> effect;

    FeedbackKind kind() const { return static_cast<FeedbackKind>(effect.index()); }
};

}  // namespace tw

TW_ENUM_NAMES(tw::FeedbackKind, {"ScalePunch", tw::FeedbackKind::ScalePunch},
              {"ParticleBurst", tw::FeedbackKind::ParticleBurst},
              {"Sound", tw::FeedbackKind::Sound}, {"Vibration", tw::FeedbackKind::Vibration})

namespace tw {
/// Reads one effect: its "kind", then the fields of that kind; unknown kinds and fields are
/// rejected with the effect's place in the list.
template <>
struct FieldCodec<FeedbackEffect> {
    static Status Read(const Json& j, FeedbackEffect& v, LoadContext& ctx);
};
}  // namespace tw
