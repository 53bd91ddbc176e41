// A short synthesized tone (clicks, blips, coin chimes): the game ships no sound files.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/scene/Reflect.h"

namespace tw {

enum class Waveform : int32_t { Sine, Square, Triangle };

struct Tone {
    /// Pitch in Hz.
    float frequency = 440;
    /// Length in seconds.
    float duration = 0.1f;
    /// Peak amplitude, 0..1 of full scale.
    float volume = 0.5f;
    Waveform waveform = Waveform::Sine;

    static void Reflect(RecordBuilder<Tone>& b) {
        b.Field("frequency", &Tone::frequency);
        b.Field("duration", &Tone::duration);
        b.Field("volume", &Tone::volume);
        b.Field("waveform", &Tone::waveform);
    }
};

/// Mono samples of `tone` at `sampleRate` per second: round(duration x rate) of them,
/// starting at phase 0, with a linear fade of up to 5 ms at each end so the tone does not
/// click. Empty for a non-positive duration or rate.
std::vector<float> Synthesize(const Tone& tone, int sampleRate);

}  // namespace tw

TW_ENUM_NAMES(tw::Waveform, {"Sine", tw::Waveform::Sine}, {"Square", tw::Waveform::Square},
              {"Triangle", tw::Waveform::Triangle})
