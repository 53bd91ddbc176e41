// The world's vibrations. Every request is recorded (the debug panel and tests read the
// record); a phone build installs a device that makes the phone vibrate. Times are game time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "platform/core/World.h"

namespace tw {

/// One vibration asked for. Transient: the record drops old entries.
struct VibrationRecord {
    /// Length in milliseconds.
    int durationMs = 0;
    /// Game time it started, seconds.
    double startTime = 0;
};

class Haptics : public WorldSystem {
public:
    /// Entries the record keeps; older ones are dropped so a long session does not grow it.
    static constexpr size_t kHistoryLength = 256;
    /// Makes the device vibrate for the given milliseconds.
    using Device = std::function<void(int durationMs)>;

    explicit Haptics(World& world) : world_(world) {}

    /// Installs the device; empty removes it (headless: recorded only).
    void SetDevice(Device device) { device_ = std::move(device); }

    /// While off (the player turned vibration off) requests are dropped, not recorded.
    void SetMuted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }

    /// Vibrates for `durationMs` milliseconds from now.
    void Vibrate(int durationMs);
    /// A vibration asked for has not yet run its length.
    bool IsVibrating() const;

    /// The most recent vibrations, oldest first.
    const std::deque<VibrationRecord>& history() const { return history_; }
    /// Vibrations asked for since the world began.
    uint64_t requestCount() const { return count_; }

private:
    World& world_;
    Device device_;
    std::deque<VibrationRecord> history_;
    uint64_t count_ = 0;
    double busyUntil_ = 0;
    bool muted_ = false;
};

}  // namespace tw
