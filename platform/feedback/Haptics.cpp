/*
 * Logs unmuted vibration requests in a bounded history and forwards them to the device, if any;
 * the latest end time tells whether one is still running.
 */
#include "platform/feedback/Haptics.h"

#include <algorithm>

namespace tw {

void Haptics::Vibrate(int durationMs) {
    if (muted_)
        return;
    const double now = world_.time();
    history_.push_back({durationMs, now});
    if (history_.size() > kHistoryLength)
        history_.pop_front();
    ++count_;
    busyUntil_ = std::max(busyUntil_, now + durationMs / 1000.0);
    if (device_)
        device_(durationMs);
}

bool Haptics::IsVibrating() const {
    return world_.time() < busyUntil_;
}

}  // namespace tw
