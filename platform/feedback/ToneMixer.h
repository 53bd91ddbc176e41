// An audio sink that mixes its sounds for a device that pulls samples from its own thread.
// The window layer opens a mono float device at sampleRate() and calls Mix from the
// device's callback:
//
//   ToneMixer mixer(48000);
//   want.callback = [](void* m, Uint8* out, int bytes) {
//       static_cast<tw::ToneMixer*>(m)->Mix(reinterpret_cast<float*>(out), bytes / 4);
//   };
//   world.System<tw::Audio>().SetSink(&mixer);
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/feedback/AudioSink.h"

namespace tw {

class ToneMixer : public AudioSink {
public:
    explicit ToneMixer(int sampleRate) : sampleRate_(sampleRate) {}

    int sampleRate() const override { return sampleRate_; }
    void Play(uint64_t voice, std::vector<float> samples) override;
    void Stop(uint64_t voice) override;

    /// Writes the next `count` samples: the sum of the playing sounds, clamped to -1..1,
    /// silence when none plays. Finished sounds are dropped. Any thread.
    void Mix(float* out, size_t count);
    /// Sounds not yet finished.
    size_t voiceCount() const;

private:
    struct Voice {
        uint64_t id;
        std::vector<float> samples;
        size_t cursor;
    };
    const int sampleRate_;
    mutable std::mutex mutex_;  // Play and Stop come from the main thread, Mix from the device's
    std::vector<Voice> voices_;
};

}  // namespace tw
