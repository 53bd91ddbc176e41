// A handle to one tween: a property of a scene object animated from the value it has when
// the tween starts to a target value over a duration. Tweens are made by the functions in
// TweenFactory.h and owned by the world's Tweens system; a handle only names one.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/scene/Reflect.h"
#include "platform/tween/Ease.h"

namespace tw {

class Tweens;

/// Which clock advances a tween.
enum class TweenUpdate : int32_t {
    /// Once a frame by the frame time, after routines and before LateUpdate.
    Normal,
    /// Once per physics step by the step time (0.02 s), after the step's notices.
    Physics,
};

/// How a rotation tween reaches its target Euler angles.
enum class RotateMode : int32_t {
    /// Each axis difference wrapped into -180..180 degrees; the Euler angles interpolate.
    Fast,
    /// Quaternion slerp along the shortest arc.
    Shortest,
    /// The angles are added in the object's local axes: (0, 360, 0) makes a full turn.
    LocalAxisAdd,
};

/// Cheap to copy. Once its tween is killed (by Kill, KillAll, its target's removal, or on
/// completion with auto-kill) the handle reads as inactive and every call on it does
/// nothing, even if the slot is reused. A default-constructed handle names no tween.
/// Valid for the life of the world that made it.
class Tween {
public:
    Tween() = default;

    /// Curve applied to the tween's normalised time (default OutQuad). Punch and shake
    /// tweens follow their own fixed curves and ignore it.
    Tween SetEase(Ease ease) const;
    /// Seconds before the tween starts and reads its start value (default 0). Only has an
    /// effect before the delay has run out.
    Tween SetDelay(float seconds) const;
    /// Called each time the tween reaches its end, before an auto-kill.
    Tween OnComplete(std::function<void()> fn) const;
    /// Clock that advances the tween (default Normal).
    Tween SetUpdate(TweenUpdate update) const;
    /// Whether the tween is killed on reaching its end (default true). A tween kept alive
    /// stays complete at its end value until rewound or killed.
    Tween SetAutoKill(bool autoKill) const;

    /// Stops the tween where it is, without its completion callback.
    void Kill() const;
    /// Back to the start value (if the tween has moved from it) and paused; the delay runs
    /// again on the next Play. Does nothing once the tween has been killed.
    void Rewind() const;
    /// Resumes a paused tween. A complete tween stays at its end.
    void Play() const;

    /// The tween exists: not killed, not completed with auto-kill.
    bool IsActive() const;
    /// Alive and at its end (only seen with auto-kill off, or inside OnComplete).
    bool IsComplete() const;
    /// Alive, neither paused nor complete.
    bool IsPlaying() const;

    bool operator==(const Tween&) const = default;

private:
    friend class Tweens;
    Tween(Tweens* system, uint32_t slot, uint32_t generation)
        : system_(system), slot_(slot), generation_(generation) {}

    Tweens* system_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t generation_ = 0;
};

}  // namespace tw

TW_ENUM_NAMES(tw::TweenUpdate, {"Normal", tw::TweenUpdate::Normal},
              {"Physics", tw::TweenUpdate::Physics})
TW_ENUM_NAMES(tw::RotateMode, {"Fast", tw::RotateMode::Fast},
              {"Shortest", tw::RotateMode::Shortest},
              {"LocalAxisAdd", tw::RotateMode::LocalAxisAdd})
