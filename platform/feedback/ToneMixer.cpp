/*
 * Keeps the playing voices under one mutex, each with a cursor into its own samples; every mix
 * adds the next stretch of each voice to the buffer and drops those that reached their end.
 */
#include "platform/feedback/ToneMixer.h"

#include <algorithm>

namespace tw {

void ToneMixer::Play(uint64_t voice, std::vector<float> samples) {
    if (samples.empty())
        return;
    std::lock_guard lock(mutex_);
    voices_.push_back({voice, std::move(samples), 0});
}

void ToneMixer::Stop(uint64_t voice) {
    std::lock_guard lock(mutex_);
    std::erase_if(voices_, [&](const Voice& v) { return v.id == voice; });
}

void ToneMixer::Mix(float* out, size_t count) {
    std::fill(out, out + count, 0.0f);
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        // A voice with fewer samples left than asked for adds just those; the rest of the buffer
        // keeps the other voices or silence.
        const size_t n = std::min(count, v.samples.size() - v.cursor);
        for (size_t i = 0; i < n; ++i)
            out[i] += v.samples[v.cursor + i];
        v.cursor += n;
    }
    std::erase_if(voices_, [](const Voice& v) { return v.cursor >= v.samples.size(); });
    // Clamped only after all voices are summed: two samples of 0.7 give 1.4, written as 1.
    for (size_t i = 0; i < count; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

size_t ToneMixer::voiceCount() const {
    std::lock_guard lock(mutex_);
    return voices_.size();
}

}  // namespace tw
