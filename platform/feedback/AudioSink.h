// Where synthesized sounds go. The window layer (or a phone build) installs one with
// Audio::SetSink; headless there is none and sounds are only recorded. Keeping the device
// behind this interface keeps SDL out of the engine layer.
#pragma once

#include <cstdint>
#include <vector>

namespace tw {

class AudioSink {
public:
    virtual ~AudioSink() = default;
    /// Output rate in samples per second, mono.
    virtual int sampleRate() const = 0;
    /// Starts a finished sound: mono samples in -1..1 at sampleRate(), mixed with whatever
    /// else is playing. Main thread.
    virtual void Play(uint64_t voice, std::vector<float> samples) = 0;
    /// Cuts a sound short; finished or unknown voices are ignored. Main thread.
    virtual void Stop(uint64_t voice) = 0;
};

}  // namespace tw
