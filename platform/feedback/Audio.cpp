/*
 * Numbers each tone, records unmuted ones with their start time, and answers stop and sounding
 * queries from that record, sink or not.
 */
#include "platform/feedback/Audio.h"

namespace tw {

uint64_t Audio::PlayTone(const Tone& tone) {
    // Taken before the mute check, so a muted call still returns a unique, nonzero voice.
    const uint64_t voice = nextVoice_++;
    if (muted_)
        return voice;
    history_.push_back({voice, tone, world_.time(), false});
    if (history_.size() > kHistoryLength)
        history_.pop_front();
    if (sink_)
        sink_->Play(voice, Synthesize(tone, sink_->sampleRate()));
    return voice;
}

void Audio::StopTone(uint64_t voice) {
    for (auto& t : history_)
        if (t.voice == voice && !t.stopped) {
            t.stopped = true;
            if (sink_)
                sink_->Stop(voice);
        }
}

const PlayedTone* Audio::Find(uint64_t voice) const {
    for (auto& t : history_)
        if (t.voice == voice)
            return &t;
    return nullptr;
}

bool Audio::IsSounding(uint64_t voice) const {
    const PlayedTone* t = Find(voice);
    // Null means muted or dropped from the record; a tone started at 2.0 lasting 0.5 stops
    // counting at 2.5.
    return t && !t->stopped && world_.time() < t->startTime + t->tone.duration;
}

}  // namespace tw
