// The world's tweens: owns every live tween, advances normal tweens in the Update hook and
// physics tweens once per physics step, and kills a tween quietly once its target is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/World.h"
#include "platform/tween/Tween.h"

namespace tw {

/// What a tween animates. The Tweens system owns the timing (delay, clock, completion,
/// rewind); a driver reads the property's start value and writes it for a given time. The
/// system calls a driver only while the tween's target (and component) is alive.
class TweenDriver {
public:
    virtual ~TweenDriver() = default;
    /// Reads the start value; called once, when the tween starts after its delay.
    virtual void Begin() = 0;
    /// Writes the value at normalised time `t` (0..1, not yet eased) under `ease`. At t = 0
    /// it writes the start value and at t = 1 the end value.
    virtual void Apply(float t, Ease ease) = 0;
};

class Tweens : public WorldSystem {
public:
    explicit Tweens(World& world);
    ~Tweens() override;

    /// A new playing tween of `duration` seconds on `target` with the defaults (OutQuad,
    /// no delay, Normal clock, auto-kill). `component`, when given, is the component whose
    /// property `driver` writes; the tween stops quietly once it or `target` is removed.
    /// Made during a tween pass (from a completion callback), it first advances in the
    /// next pass.
    Tween Start(GameObject& target, Component* component, std::unique_ptr<TweenDriver> driver,
                float duration);

    /// Rewinds every live tween of `target` and its components, newest first, so the
    /// target ends at the value it had before the oldest of them started.
    void RewindAll(GameObject& target);
    /// Kills every live tween of `target` and its components, without completion callbacks.
    void KillAll(GameObject& target);
    /// Live tweens (paused ones included).
    size_t liveCount() const;

    void Update(float dt) override;
    void AfterPhysicsStep(float dt) override;

private:
    friend class Tween;
    struct Entry;

    /// The entry a handle names, or null once that tween has been killed.
    Entry* Find(const Tween& handle) const;
    void Advance(TweenUpdate clock, float dt);
    void Step(Entry& e, float dt);
    void Rewind(Entry& e);
    void Kill(Entry& e);
    void ReleaseKilled();
    static bool TargetAlive(const Entry& e);

    std::vector<std::unique_ptr<Entry>> entries_;  // by slot; unique_ptr keeps entries put
    std::vector<uint32_t> freeSlots_;
    std::vector<uint32_t> killed_;  // released when no pass is running
    uint64_t nextSerial_ = 1;
    uint64_t pass_ = 0;  // current pass number while a pass runs
    int passDepth_ = 0;
};

}  // namespace tw
