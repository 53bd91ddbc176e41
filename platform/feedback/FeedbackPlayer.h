// A feedback set: a named list of effects (scale punches, particle bursts, tones,
// vibrations) set up in level data and played on demand. The set's name is its object's
// name. Effects are listed in FeedbackEffect.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/feedback/FeedbackEffect.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Tween.h"

namespace tw {

class FeedbackPlayer : public Component {
public:
    /// Level data: "effects".
    std::vector<FeedbackEffect> effects;

    /// The set's name (its object's name).
    const std::string& setName() const;

    /// Plays every effect now, in list order. A set still playing starts over: it is
    /// stopped first, so a punch restarts from the target's rest scale instead of from
    /// mid-swing. Registered for scene events.
    void PlayFeedbacks();
    /// Stops what this set started: punches return their targets to the scale they had
    /// before the punch, bursts vanish and tones are cut. Registered for scene events.
    void StopFeedbacks();
    /// A punch, burst, tone or vibration this set started is still running.
    bool IsPlaying() const;

    static void Reflect(TypeBuilder<FeedbackPlayer>& t);

protected:
    /// Deactivating the object stops the set (the level's restart idiom relies on it).
    void OnDisable() override;

private:
    std::vector<Tween> punches_;
    std::vector<uint64_t> bursts_;
    std::vector<uint64_t> tones_;
    double busyUntil_ = 0;  // game time the longest tone or vibration ends
};

}  // namespace tw
