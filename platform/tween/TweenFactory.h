// Making tweens. Each function starts a tween at once with the defaults (OutQuad, no delay,
// normal clock, killed when complete) and returns its handle for the chained setters:
//
//   tween::LocalJump(item, slot, 1, 1, 0.3f);
//   tween::Move(icon, target, 1).SetEase(Ease::InOutCirc).SetUpdate(TweenUpdate::Physics);
//
// A tween reads its start value when it starts (after its delay) and stops quietly when its
// target object is removed. Durations are seconds, angles degrees. Move, Jump and Rotate
// work in world space; their Local forms, Scale, and every punch and shake change the
// object's local values.
#pragma once

#include <functional>

#include "platform/core/GameObject.h"
#include "platform/tween/Tween.h"
#include "platform/tween/Tweens.h"

namespace tw {

class Image;
class Slider;
class Text;

namespace tween {

/// World position to `worldTarget`.
Tween Move(GameObject& obj, Vec3 worldTarget, float duration);
/// Local position to `localTarget`.
Tween LocalMove(GameObject& obj, Vec3 localTarget, float duration);

/// An arc to `worldTarget`: x and z move linearly; y follows the straight line from the
/// start height to the target height plus `numJumps` hops of `jumpPower` (each hop rises
/// and falls by half an OutQuad). The set ease then bends the whole arc's timing.
Tween Jump(GameObject& obj, Vec3 worldTarget, float jumpPower, int numJumps, float duration);
/// The same arc in local position.
Tween LocalJump(GameObject& obj, Vec3 localTarget, float jumpPower, int numJumps, float duration);

/// World rotation to Euler angles `euler`.
Tween Rotate(GameObject& obj, Vec3 euler, float duration, RotateMode mode = RotateMode::Fast);
/// Local rotation to Euler angles `euler`.
Tween LocalRotate(GameObject& obj, Vec3 euler, float duration, RotateMode mode = RotateMode::Fast);

/// Local scale to `scale`.
Tween Scale(GameObject& obj, Vec3 scale, float duration);
/// Local scale to (scale, scale, scale).
Tween Scale(GameObject& obj, float scale, float duration);

/// Swings the local scale around its start by `punch` and ends exactly at the start; the
/// swing count is max(2, int(vibrato x duration)). Ignores the set ease.
Tween PunchScale(GameObject& obj, Vec3 punch, float duration, int vibrato = 10,
                 float elasticity = 1);
/// The same punch on the local position.
Tween PunchPosition(GameObject& obj, Vec3 punch, float duration, int vibrato = 10,
                    float elasticity = 1);
/// The same punch on the local rotation; `punch` is Euler degrees in the object's own axes.
Tween PunchRotation(GameObject& obj, Vec3 punch, float duration, int vibrato = 10,
                    float elasticity = 1);

/// Shakes the local scale around its start with `strength` per axis; random directions come
/// from the world's seeded generator when the shake starts. Ignores the set ease.
Tween ShakeScale(GameObject& obj, float duration, Vec3 strength, int vibrato = 10,
                 float randomness = 90, bool fadeOut = true);
Tween ShakeScale(GameObject& obj, float duration, float strength = 1, int vibrato = 10,
                 float randomness = 90, bool fadeOut = true);
/// Shakes the local rotation; `strength` is Euler degrees per axis in the object's own axes.
Tween ShakeRotation(GameObject& obj, float duration, Vec3 strength, int vibrato = 10,
                    float randomness = 90, bool fadeOut = true);
Tween ShakeRotation(GameObject& obj, float duration, float strength = 90, int vibrato = 10,
                    float randomness = 90, bool fadeOut = true);

/// The image's fill amount to `to`; every value written is clamped to 0..1.
Tween FillAmount(Image& image, float to, float duration);
/// The slider's value to `to` (the slider clamps it to its range).
Tween Value(Slider& slider, float to, float duration);
/// The text colour's alpha to `alpha`; red, green and blue are left alone.
Tween Fade(Text& text, float alpha, float duration);
/// The image colour's alpha to `alpha`; red, green and blue are left alone.
Tween Fade(Image& image, float alpha, float duration);

/// Any float property: `get` is read when the tween starts, `set` gets each eased value.
/// `owner` is the object the tween belongs to (RewindAll, KillAll, removal).
Tween To(GameObject& owner, std::function<float()> get, std::function<void(float)> set, float to,
         float duration);

/// Rewinds every live tween of `obj` and its components (see Tweens::RewindAll).
void RewindAll(GameObject& obj);
/// Kills every live tween of `obj` and its components.
void KillAll(GameObject& obj);

}  // namespace tween
}  // namespace tw
