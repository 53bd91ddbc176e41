#include "platform/tween/Tweens.h"

#include <algorithm>
#include <cassert>

namespace tw {

namespace {
// Summed frame times drift (60 x 1/60 != 1 exactly); a tween within this of its end is done.
constexpr float kTimeEpsilon = 1e-6f;
}  // namespace

struct Tweens::Entry {
    uint32_t slot = 0;
    uint32_t generation = 1;
    bool live = false;
    uint64_t serial = 0;    // creation order, for RewindAll
    uint64_t bornPass = 0;  // pass during which it was made; it skips that pass

    Ref<GameObject> target;
    Ref<Component> component;
    bool hasComponent = false;
    std::unique_ptr<TweenDriver> driver;
    std::function<void()> onComplete;

    float duration = 0;
    float delay = 0;
    float delayElapsed = 0;
    float elapsed = 0;
    Ease ease = Ease::OutQuad;
    TweenUpdate update = TweenUpdate::Normal;
    bool autoKill = true;
    bool delayDone = false;
    bool started = false;  // start value read
    bool paused = false;
    bool complete = false;
};

Tweens::Tweens(World&) {}
Tweens::~Tweens() = default;

Tween Tweens::Start(GameObject& target, Component* component, std::unique_ptr<TweenDriver> driver,
                    float duration) {
    assert(driver && "a tween needs a driver");
    uint32_t slot;
    if (!freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        slot = static_cast<uint32_t>(entries_.size());
        entries_.push_back(std::make_unique<Entry>());
        entries_.back()->slot = slot;
    }
    Entry& e = *entries_[slot];
    const uint32_t generation = e.generation;
    e = Entry{};
    e.slot = slot;
    e.generation = generation;
    e.live = true;
    e.serial = nextSerial_++;
    e.bornPass = passDepth_ > 0 ? pass_ : 0;
    e.target = Ref<GameObject>(&target);
    e.component = Ref<Component>(component);
    e.hasComponent = component != nullptr;
    e.driver = std::move(driver);
    e.duration = std::max(0.0f, duration);
    return Tween(this, slot, generation);
}

Tweens::Entry* Tweens::Find(const Tween& handle) const {
    if (handle.system_ != this || handle.slot_ >= entries_.size())
        return nullptr;
    Entry* e = entries_[handle.slot_].get();
    return e->live && e->generation == handle.generation_ ? e : nullptr;
}

bool Tweens::TargetAlive(const Entry& e) {
    return e.target && (!e.hasComponent || e.component);
}

void Tweens::Update(float dt) {
    Advance(TweenUpdate::Normal, dt);
}

void Tweens::AfterPhysicsStep(float dt) {
    Advance(TweenUpdate::Physics, dt);
}

void Tweens::Advance(TweenUpdate clock, float dt) {
    ++passDepth_;
    const uint64_t pass = ++pass_;
    // Completion callbacks may make tweens: new slots land past `n`, reused ones carry this
    // pass's number. Entries stay put when the vector grows.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = *entries_[i];
        if (!e.live || e.bornPass == pass)
            continue;
        if (!TargetAlive(e)) {
            Kill(e);
            continue;
        }
        if (e.paused || e.complete || e.update != clock)
            continue;
        Step(e, dt);
    }
    --passDepth_;
    ReleaseKilled();
}

void Tweens::Step(Entry& e, float dt) {
    float t = dt;
    if (!e.delayDone) {
        e.delayElapsed += t;
        if (e.delayElapsed < e.delay - kTimeEpsilon)
            return;
        // The part of this frame past the delay already counts towards the tween.
        t = std::max(0.0f, e.delayElapsed - e.delay);
        e.delayDone = true;
        if (!e.started) {
            e.started = true;
            e.driver->Begin();
        }
    }
    e.elapsed += t;
    if (e.elapsed < e.duration - kTimeEpsilon) {
        e.driver->Apply(e.elapsed / e.duration, e.ease);
        return;
    }
    e.elapsed = e.duration;
    e.driver->Apply(1, e.ease);
    e.complete = true;
    if (e.onComplete) {
        // A copy: the callback may replace it through its own handle.
        const std::function<void()> fn = e.onComplete;
        fn();
    }
    // The callback may have killed it, rewound it or removed its target.
    if (e.live && e.complete && e.autoKill)
        Kill(e);
}

void Tweens::Rewind(Entry& e) {
    // A tween still at its start writes nothing: one rewound long ago must not put back a
    // start value the property has since left for other reasons.
    if (e.started && (e.elapsed > 0 || e.complete) && TargetAlive(e))
        e.driver->Apply(0, e.ease);
    e.elapsed = 0;
    e.delayElapsed = 0;
    e.delayDone = false;
    e.complete = false;
    e.paused = true;
}

void Tweens::Kill(Entry& e) {
    if (!e.live)
        return;
    e.live = false;
    killed_.push_back(e.slot);
    if (passDepth_ == 0)
        ReleaseKilled();
}

void Tweens::ReleaseKilled() {
    // Deferred while a pass runs: the driver or callback being killed may be executing.
    if (passDepth_ > 0)
        return;
    auto killed = std::move(killed_);
    killed_.clear();
    for (uint32_t slot : killed) {
        Entry& e = *entries_[slot];
        e.driver.reset();
        e.onComplete = nullptr;
        e.target.reset();
        e.component.reset();
        ++e.generation;
        freeSlots_.push_back(slot);
    }
}

void Tweens::RewindAll(GameObject& target) {
    std::vector<Entry*> of;
    for (auto& e : entries_)
        if (e->live && e->target.get() == &target)
            of.push_back(e.get());
    std::sort(of.begin(), of.end(), [](Entry* a, Entry* b) { return a->serial > b->serial; });
    for (Entry* e : of)
        Rewind(*e);
}

void Tweens::KillAll(GameObject& target) {
    for (auto& e : entries_)
        if (e->live && e->target.get() == &target)
            Kill(*e);
}

size_t Tweens::liveCount() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->live; }));
}

// --- Tween handle ------------------------------------------------------------------------

Tween Tween::SetEase(Ease ease) const {
    if (auto* e = system_ ? system_->Find(*this) : nullptr)
        e->ease = ease;
    return *this;
}

Tween Tween::SetDelay(float seconds) const {
    if (auto* e = system_ ? system_->Find(*this) : nullptr)
        e->delay = std::max(0.0f, seconds);
    return *this;
}

Tween Tween::OnComplete(std::function<void()> fn) const {
    if (auto* e = system_ ? system_->Find(*this) : nullptr)
        e->onComplete = std::move(fn);
    return *this;
}

Tween Tween::SetUpdate(TweenUpdate update) const {
    if (auto* e = system_ ? system_->Find(*this) : nullptr)
        e->update = update;
    return *this;
}

Tween Tween::SetAutoKill(bool autoKill) const {
    if (auto* e = system_ ? system_->Find(*this) : nullptr)
        e->autoKill = autoKill;
    return *this;
}

void Tween::Kill() const {
    if (auto* e = system_ ? system_->Find(*this) : nullptr)
        system_->Kill(*e);
}

void Tween::Rewind() const {
    if (auto* e = system_ ? system_->Find(*this) : nullptr)
        system_->Rewind(*e);
}

void Tween::Play() const {
    if (auto* e = system_ ? system_->Find(*this) : nullptr)
        e->paused = false;
}

bool Tween::IsActive() const {
    return system_ && system_->Find(*this);
}

bool Tween::IsComplete() const {
    const auto* e = system_ ? system_->Find(*this) : nullptr;
    return e && e->complete;
}

bool Tween::IsPlaying() const {
    const auto* e = system_ ? system_->Find(*this) : nullptr;
    return e && !e->paused && !e->complete;
}

}  // namespace tw
