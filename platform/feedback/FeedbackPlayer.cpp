/*
 * Starts each effect of the list through the tween factory or a world system and keeps what is
 * needed to end it later: tweens for punches, ids for bursts and tones. Tones and vibrations also
 * push a shared end time forward. Stopping walks those lists and empties them, and the playing
 * query combines the lists with the end time.
 */
#include "platform/feedback/FeedbackPlayer.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/feedback/Audio.h"
#include "platform/feedback/Haptics.h"
#include "platform/feedback/ParticleBursts.h"
#include "platform/tween/TweenFactory.h"

namespace tw {

const std::string& FeedbackPlayer::setName() const {
    return gameObject().name;
}

void FeedbackPlayer::PlayFeedbacks() {
    StopFeedbacks();
    World& w = world();
    const double now = w.time();
    for (const FeedbackEffect& fe : effects) {
        if (auto* e = std::get_if<ScalePunchEffect>(&fe.effect)) {
            // A punch without a live target adds nothing to the list, so it never counts as
            // playing.
            if (GameObject* target = e->target.get())
                punches_.push_back(
                    tween::PunchScale(*target, e->punch, e->duration, e->vibrato, e->elasticity));
        } else if (auto* e = std::get_if<ParticleBurstEffect>(&fe.effect)) {
            const GameObject* at = e->at.get();
            bursts_.push_back(
                w.System<ParticleBursts>().Emit(*e, at ? at->position() : gameObject().position()));
        } else if (auto* e = std::get_if<SoundEffect>(&fe.effect)) {
            tones_.push_back(w.System<Audio>().PlayTone(*e));
            // The latest end wins: at time 10, a tone of 0.08 s and a vibration of 40 ms leave
            // this at 10.08.
            busyUntil_ = std::max(busyUntil_, now + e->duration);
        } else if (auto* e = std::get_if<VibrationEffect>(&fe.effect)) {
            w.System<Haptics>().Vibrate(e->durationMs);
            busyUntil_ = std::max(busyUntil_, now + e->durationMs / 1000.0);
        }
    }
}

void FeedbackPlayer::StopFeedbacks() {
    // Newest first, so overlapping punches of one target leave it at its oldest rest scale.
    for (auto it = punches_.rbegin(); it != punches_.rend(); ++it) {
        // Rewind restores the scale and so comes before Kill, which gives the tween up.
        it->Rewind();
        it->Kill();
    }
    punches_.clear();
    World& w = world();
    // The systems are asked for only when this set has ids in them, so disabling a set that never
    // played does not involve them.
    if (!bursts_.empty()) {
        auto& bursts = w.System<ParticleBursts>();
        for (uint64_t id : bursts_)
            bursts.Stop(id);
        bursts_.clear();
    }
    if (!tones_.empty()) {
        auto& audio = w.System<Audio>();
        for (uint64_t voice : tones_)
            audio.StopTone(voice);
        tones_.clear();
    }
    // The clock is the only trace of a vibration kept here, so zeroing it ends the set's busy
    // state without cutting the vibration itself.
    busyUntil_ = 0;
}

bool FeedbackPlayer::IsPlaying() const {
    World& w = world();
    if (w.time() < busyUntil_)
        return true;
    if (std::any_of(punches_.begin(), punches_.end(), [](const Tween& t) { return t.IsActive(); }))
        return true;
    // A world with no burst system has no live bursts. Ids of bursts that ran out stay listed
    // until the next stop and simply test as dead.
    const auto* bursts = w.FindSystem<ParticleBursts>();
    return bursts && std::any_of(bursts_.begin(), bursts_.end(),
                                 [&](uint64_t id) { return bursts->IsAlive(id); });
}

void FeedbackPlayer::OnDisable() {
    StopFeedbacks();
}

void FeedbackPlayer::Reflect(TypeBuilder<FeedbackPlayer>& t) {
    t.Field("effects", &FeedbackPlayer::effects);
    t.Method("PlayFeedbacks", &FeedbackPlayer::PlayFeedbacks);
    t.Method("StopFeedbacks", &FeedbackPlayer::StopFeedbacks);
}
TW_REGISTER_COMPONENT(FeedbackPlayer)

}  // namespace tw
