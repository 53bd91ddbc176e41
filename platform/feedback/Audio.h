// The world's sound: plays synthesized tones through the installed sink and keeps a record
// of what was played, for the debug panel and tests. Headless there is no sink: a tone is
// recorded but silent. Times are game time.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/core/World.h"
#include "platform/feedback/AudioSink.h"
#include "platform/feedback/Tone.h"

namespace tw {

/// One tone played. Transient: the record drops old entries.
struct PlayedTone {
    uint64_t voice = 0;
    Tone tone;
    /// Game time it started, seconds.
    double startTime = 0;
    bool stopped = false;
};

class Audio : public WorldSystem {
public:
    /// Entries the record keeps; older ones are dropped so a long session does not grow it.
    static constexpr size_t kHistoryLength = 256;

    explicit Audio(World& world) : world_(world) {}

    /// Installs the output; null removes it. Not owned: it must stay alive while installed.
    void SetSink(AudioSink* sink) { sink_ = sink; }
    AudioSink* sink() const { return sink_; }

    /// While muted (the player turned sound off) tones are neither played nor recorded: the
    /// record shows what the player heard.
    void SetMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }

    /// Starts `tone` now; returns its voice, never 0.
    uint64_t PlayTone(const Tone& tone);
    /// Cuts a tone short; finished or unknown voices are ignored.
    void StopTone(uint64_t voice);
    /// Started, not stopped, and its duration has not yet passed.
    bool IsSounding(uint64_t voice) const;

    /// The most recent tones, oldest first.
    const std::deque<PlayedTone>& history() const { return history_; }
    /// Tones played since the world began.
    uint64_t playedCount() const { return nextVoice_ - 1; }

private:
    const PlayedTone* Find(uint64_t voice) const;

    World& world_;
    AudioSink* sink_ = nullptr;
    std::deque<PlayedTone> history_;
    uint64_t nextVoice_ = 1;
    bool muted_ = false;
};

}  // namespace tw
