/*
 * Turns each tween call into a driver object and hands it, with the target and duration, to the
 * Tweens system of the target's world, which returns the handle. A driver works in two steps:
 * Begin stores the start value, and Apply writes the value for a normalised time, computed from
 * that stored start. Begin therefore has to run before Apply gives a meaningful blend. Drivers
 * refer to their target without owning it, so a tween must not be applied after its target is
 * gone.
 */
#include "platform/tween/TweenFactory.h"

#include <cmath>

#include "platform/core/World.h"
#include "platform/tween/TweenPath.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace tw::tween {

namespace {

// Lets one driver class serve both the world and the local form of a tween. Begin and Apply of a
// driver use the same space; mixing them would blend values from two frames of reference.
enum class Space { World, Local };

Tweens& SystemOf(GameObject& obj) {
    return obj.world().System<Tweens>();
}

Vec3 ReadPosition(const GameObject& o, Space s) {
    return s == Space::World ? o.position() : o.localPosition;
}
void WritePosition(GameObject& o, Space s, Vec3 p) {
    if (s == Space::World)
        o.SetPosition(p);
    else
        o.SetLocalPosition(p);
}
Quat ReadRotation(const GameObject& o, Space s) {
    return s == Space::World ? o.rotation() : o.localRotation;
}
void WriteRotation(GameObject& o, Space s, Quat q) {
    if (s == Space::World)
        o.SetRotation(q);
    else
        o.SetLocalRotation(q);
}

class MoveDriver final : public TweenDriver {
public:
    MoveDriver(GameObject& o, Space s, Vec3 to) : obj_(o), space_(s), to_(to) {}
    // The start is read here and not in the constructor, so a move delayed by SetDelay sets off
    // from where the object is by then.
    void Begin() override { from_ = ReadPosition(obj_, space_); }
    void Apply(float t, Ease ease) override {
        // Each call computes the position afresh from the two ends, so rounding never builds up
        // and other writes to the position are replaced. An overshooting ease passes the target:
        // from 2 to 6, progress 1.1 gives 6.4.
        WritePosition(obj_, space_, glm::mix(from_, to_, Evaluate(ease, t)));
    }

private:
    GameObject& obj_;
    Space space_;
    Vec3 from_{0}, to_;
};

class JumpDriver final : public TweenDriver {
public:
    JumpDriver(GameObject& o, Space s, Vec3 to, float power, int jumps)
        : obj_(o), space_(s), to_(to), power_(power), jumps_(jumps) {}
    void Begin() override { from_ = ReadPosition(obj_, space_); }
    void Apply(float t, Ease ease) override {
        const float u = Evaluate(ease, t);
        Vec3 p = glm::mix(from_, to_, u);
        // The hop is added to the already blended height, so a jump between different heights
        // still follows its sloping line.
        p.y += Hop(u);
        WritePosition(obj_, space_, p);
    }

private:
    // Height above the straight line at progress u. An overshooting ease may carry u past
    // 0..1; the straight part follows it, the hops stay within the jump.
    float Hop(float u) const {
        // No hop at either end, so the arc starts and lands on the straight line. The negated test
        // also catches NaN, and a jump count of zero or less leaves a plain move.
        if (!(u > 0) || u >= 1 || jumps_ <= 0)
            return 0;
        // The whole part of v counts finished hops and f is the position within the current one,
        // folded into a rise and a fall. With 2 jumps, power 2 and u = 0.375: v = 0.75, f = 0.75,
        // rise = 0.5, OutQuad gives 0.75, so the height is 1.5.
        const float v = u * static_cast<float>(jumps_);
        const float f = v - std::floor(v);
        const float rise = f < 0.5f ? f * 2 : 2 - f * 2;
        return power_ * Evaluate(Ease::OutQuad, rise);
    }

    GameObject& obj_;
    Space space_;
    Vec3 from_{0}, to_;
    float power_;
    int jumps_;
};

class RotateDriver final : public TweenDriver {
public:
    RotateDriver(GameObject& o, Space s, Vec3 euler, RotateMode m)
        : obj_(o), space_(s), euler_(euler), mode_(m) {}
    void Begin() override {
        fromQ_ = ReadRotation(obj_, space_);
        fromEuler_ = EulerAngles(fromQ_);
        // The wrapped difference takes the short way round on each axis: from 170 to -170 is -340,
        // which wraps to 20. Only Fast uses it.
        for (int i = 0; i < 3; ++i)
            turn_[i] = WrapAngle(euler_[i] - fromEuler_[i]);
    }
    void Apply(float t, Ease ease) override {
        if (!(t > 0)) {
            // Exactly the start: Euler angles read back and re-applied can differ by rounding.
            WriteRotation(obj_, space_, fromQ_);
            return;
        }
        const float e = Evaluate(ease, t);
        Quat q = fromQ_;
        switch (mode_) {
            case RotateMode::Fast:
                // Ends at start plus turn, which can differ from the requested angles by whole
                // turns but is the same orientation: 170 + 20 = 190 stands for -170.
                q = Euler(fromEuler_ + turn_ * e);
                break;
            case RotateMode::Shortest:
                // The target becomes a quaternion before the blend, so whole turns in the
                // requested angles are lost: (0, 360, 0) does not spin the object.
                q = glm::slerp(fromQ_, Euler(euler_), e);
                break;
            case RotateMode::LocalAxisAdd:
                // The angles are scaled before conversion, which keeps full turns: (0, 360, 0) at
                // progress 0.5 is a half turn. Multiplying on the right applies them in the
                // object's own axes; on the left they would turn about the axes of the enclosing
                // space.
                q = fromQ_ * Euler(euler_ * e);
                break;
        }
        WriteRotation(obj_, space_, q);
    }

private:
    GameObject& obj_;
    Space space_;
    Vec3 euler_;
    RotateMode mode_;
    Quat fromQ_ = Identity();
    Vec3 fromEuler_{0}, turn_{0};
};

class ScaleDriver final : public TweenDriver {
public:
    ScaleDriver(GameObject& o, Vec3 to) : obj_(o), to_(to) {}
    void Begin() override { from_ = obj_.localScale; }
    void Apply(float t, Ease ease) override {
        obj_.SetLocalScale(glm::mix(from_, to_, Evaluate(ease, t)));
    }

private:
    GameObject& obj_;
    Vec3 from_{0}, to_;
};

// The local value that a punch or shake offsets.
enum class Property { Position, Rotation, Scale };

/// Punch and shake: offsets from the start value along a swing path. The path of a shake is
/// drawn when it starts, so its random numbers come in the order shakes start.
class SwingDriver final : public TweenDriver {
public:
    using MakePath = std::function<OffsetPath()>;
    SwingDriver(GameObject& o, Property p, MakePath make)
        : obj_(o), property_(p), make_(std::move(make)) {}
    void Begin() override {
        // Each Begin builds a new path, so a shake that begins again draws new random numbers. All
        // three start values are stored, though Apply uses just the one chosen by the property.
        path_ = make_();
        fromPosition_ = obj_.localPosition;
        fromRotation_ = obj_.localRotation;
        fromScale_ = obj_.localScale;
    }
    void Apply(float t, Ease) override {
        // The unused ease parameter is deliberate in effect: t goes in as plain time because the
        // path carries its own curve for each segment.
        const Vec3 o = path_.At(t);
        switch (property_) {
            case Property::Position:
                // Offsets are added to the stored start, not to the current value; otherwise they
                // would pile up from call to call.
                obj_.SetLocalPosition(fromPosition_ + o);
                break;
            case Property::Scale:
                // The offset is added, not multiplied: a start scale of 2 with offset 0.5 gives
                // 2.5.
                obj_.SetLocalScale(fromScale_ + o);
                break;
            case Property::Rotation:
                // Euler(0) is the exact identity, so the rotation ends exactly at its start.
                obj_.SetLocalRotation(fromRotation_ * Euler(o));
                break;
        }
    }

private:
    GameObject& obj_;
    Property property_;
    MakePath make_;
    OffsetPath path_;
    Vec3 fromPosition_{0}, fromScale_{1};
    Quat fromRotation_ = Identity();
};

class FloatDriver final : public TweenDriver {
public:
    FloatDriver(std::function<float()> get, std::function<void(float)> set, float to)
        : get_(std::move(get)), set_(std::move(set)), to_(to) {}
    void Begin() override { from_ = get_(); }
    void Apply(float t, Ease ease) override {
        const float e = Evaluate(ease, t);
        // Written as two products so that progress 1 gives exactly the target for finite values;
        // from + (to - from) * e could miss it by rounding.
        set_(from_ * (1 - e) + to_ * e);
    }

private:
    std::function<float()> get_;
    std::function<void(float)> set_;
    float from_ = 0, to_;
};

// The common way in for every driver, whose ownership passes to the system. The component is null
// for tweens of the object itself and set for those of one of its components.
Tween Start(GameObject& obj, Component* component, std::unique_ptr<TweenDriver> d, float duration) {
    return SystemOf(obj).Start(obj, component, std::move(d), duration);
}

Tween Swing(GameObject& obj, Property p, float duration, SwingDriver::MakePath make) {
    return Start(obj, nullptr, std::make_unique<SwingDriver>(obj, p, std::move(make)), duration);
}

Tween Punch(GameObject& obj, Property p, Vec3 punch, float duration, int vibrato,
            float elasticity) {
    // Captured by value because the path is built at Begin, after this call's arguments are gone.
    return Swing(obj, p, duration, [=] { return PunchPath(punch, duration, vibrato, elasticity); });
}

Tween Shake(GameObject& obj, Property p, float duration, Vec3 strength, int vibrato,
            float randomness, bool fadeOut) {
    // A pointer, so that the by-value capture below copies an address and not the world. The
    // generator is fetched when the path is built.
    World* world = &obj.world();
    return Swing(obj, p, duration, [=] {
        return ShakePath(strength, duration, vibrato, randomness, fadeOut, world->random());
    });
}

}  // namespace

Tween Move(GameObject& obj, Vec3 worldTarget, float duration) {
    return Start(obj, nullptr, std::make_unique<MoveDriver>(obj, Space::World, worldTarget),
                 duration);
}

Tween LocalMove(GameObject& obj, Vec3 localTarget, float duration) {
    return Start(obj, nullptr, std::make_unique<MoveDriver>(obj, Space::Local, localTarget),
                 duration);
}

Tween Jump(GameObject& obj, Vec3 worldTarget, float jumpPower, int numJumps, float duration) {
    return Start(obj, nullptr,
                 std::make_unique<JumpDriver>(obj, Space::World, worldTarget, jumpPower, numJumps),
                 duration);
}

Tween LocalJump(GameObject& obj, Vec3 localTarget, float jumpPower, int numJumps, float duration) {
    return Start(obj, nullptr,
                 std::make_unique<JumpDriver>(obj, Space::Local, localTarget, jumpPower, numJumps),
                 duration);
}

Tween Rotate(GameObject& obj, Vec3 euler, float duration, RotateMode mode) {
    return Start(obj, nullptr, std::make_unique<RotateDriver>(obj, Space::World, euler, mode),
                 duration);
}

Tween LocalRotate(GameObject& obj, Vec3 euler, float duration, RotateMode mode) {
    return Start(obj, nullptr, std::make_unique<RotateDriver>(obj, Space::Local, euler, mode),
                 duration);
}

Tween Scale(GameObject& obj, Vec3 scale, float duration) {
    return Start(obj, nullptr, std::make_unique<ScaleDriver>(obj, scale), duration);
}

Tween Scale(GameObject& obj, float scale, float duration) {
    // The explicit Vec3 selects the other overload; passing the float on would make this function
    // call itself without end.
    return Scale(obj, Vec3(scale), duration);
}

Tween PunchScale(GameObject& obj, Vec3 punch, float duration, int vibrato, float elasticity) {
    return Punch(obj, Property::Scale, punch, duration, vibrato, elasticity);
}

Tween PunchPosition(GameObject& obj, Vec3 punch, float duration, int vibrato, float elasticity) {
    return Punch(obj, Property::Position, punch, duration, vibrato, elasticity);
}

Tween PunchRotation(GameObject& obj, Vec3 punch, float duration, int vibrato, float elasticity) {
    return Punch(obj, Property::Rotation, punch, duration, vibrato, elasticity);
}

Tween ShakeScale(GameObject& obj, float duration, Vec3 strength, int vibrato, float randomness,
                 bool fadeOut) {
    return Shake(obj, Property::Scale, duration, strength, vibrato, randomness, fadeOut);
}

Tween ShakeScale(GameObject& obj, float duration, float strength, int vibrato, float randomness,
                 bool fadeOut) {
    return ShakeScale(obj, duration, Vec3(strength), vibrato, randomness, fadeOut);
}

Tween ShakeRotation(GameObject& obj, float duration, Vec3 strength, int vibrato, float randomness,
                    bool fadeOut) {
    return Shake(obj, Property::Rotation, duration, strength, vibrato, randomness, fadeOut);
}

Tween ShakeRotation(GameObject& obj, float duration, float strength, int vibrato, float randomness,
                    bool fadeOut) {
    return ShakeRotation(obj, duration, Vec3(strength), vibrato, randomness, fadeOut);
}

// Clamping the target keeps the whole duration in use: a linear tween from 0 towards 1.5 would be
// full after two thirds of the time and then stand still.
Tween FillAmount(Image& image, float to, float duration) {
    Image* img = &image;
    return Start(
        image.gameObject(), img,
        std::make_unique<FloatDriver>([img] { return img->fillAmount; },
                                      [img](float v) { img->SetFillAmount(v); }, Clamp01(to)),
        duration);
}

Tween Value(Slider& slider, float to, float duration) {
    // The lambdas capture this pointer, so they read and write the live slider. The target is
    // passed as given and the slider limits each value.
    Slider* s = &slider;
    return Start(slider.gameObject(), s,
                 std::make_unique<FloatDriver>([s] { return s->value(); },
                                               [s](float v) { s->SetValue(v); }, to),
                 duration);
}

Tween Fade(Text& text, float alpha, float duration) {
    Text* t = &text;
    return Start(text.gameObject(), t,
                 std::make_unique<FloatDriver>([t] { return t->alpha(); },
                                               [t](float a) { t->SetAlpha(a); }, alpha),
                 duration);
}

Tween Fade(Image& image, float alpha, float duration) {
    // Reads and writes the colour's alpha field directly, where the text form goes through its
    // accessors.
    Image* img = &image;
    return Start(image.gameObject(), img,
                 std::make_unique<FloatDriver>([img] { return img->color.a; },
                                               [img](float a) { img->color.a = a; }, alpha),
                 duration);
}

Tween To(GameObject& owner, std::function<float()> get, std::function<void(float)> set, float to,
         float duration) {
    // With no component given, the tween is tied to the owner alone, so whatever the two functions
    // capture must stay valid for as long as the tween can run.
    return Start(owner, nullptr, std::make_unique<FloatDriver>(std::move(get), std::move(set), to),
                 duration);
}

void RewindAll(GameObject& obj) {
    SystemOf(obj).RewindAll(obj);
}

void KillAll(GameObject& obj) {
    SystemOf(obj).KillAll(obj);
}

}  // namespace tw::tween
