/*
 * Computes a tone's samples one by one as waveform times volume times a fade envelope, each from
 * its own index, so no state carries over between samples.
 */
#include "platform/feedback/Tone.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tw {

namespace {
constexpr double kFadeSeconds = 0.005;

// Takes a phase in 0..1, the fraction of a cycle; the triangle at 0.375 is 2 - 1.5 = 0.5.
float Wave(Waveform w, double phase) {
    switch (w) {
        case Waveform::Sine:
            return static_cast<float>(std::sin(2 * std::numbers::pi * phase));
        case Waveform::Square:
            return phase < 0.5 ? 1.0f : -1.0f;
        case Waveform::Triangle:
            // 0 at phase 0, rising to 1 at a quarter, -1 at three quarters.
            if (phase < 0.25)
                return static_cast<float>(4 * phase);
            if (phase < 0.75)
                return static_cast<float>(2 - 4 * phase);
            return static_cast<float>(4 * phase - 4);
    }
    return 0;
}
}  // namespace

std::vector<float> Synthesize(const Tone& tone, int sampleRate) {
    // Written as a negated comparison so that a NaN duration also returns empty.
    if (!(tone.duration > 0) || sampleRate <= 0)
        return {};
    const size_t n = static_cast<size_t>(std::llround(tone.duration * sampleRate));
    // The fade takes at most a quarter of a short tone: at 48000 Hz the full fade is 240 samples,
    // but a 0.01 s tone has 480 samples and fades over 120.
    const size_t fade =
        std::min(static_cast<size_t>(kFadeSeconds * sampleRate), std::max<size_t>(n / 4, 1));
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) {
        // Phase from the sample index, not summed, so long tones keep their pitch.
        const double cycles = static_cast<double>(tone.frequency) * static_cast<double>(i) /
                              static_cast<double>(sampleRate);
        const double phase = cycles - std::floor(cycles);
        // Distance to the nearer end, which makes the envelope symmetric.
        const size_t edge = std::min(i, n - 1 - i);
        const float envelope =
            edge < fade ? static_cast<float>(edge) / static_cast<float>(fade) : 1.0f;
        out[i] = Wave(tone.waveform, phase) * tone.volume * envelope;
    }
    return out;
}

}  // namespace tw
