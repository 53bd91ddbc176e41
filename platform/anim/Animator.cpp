/*
 * Runs one small state machine per layer over a shared set of parameters. Advance takes the layers
 * in index order; AdvanceLayer lets TakeTransition pick a state, moves that state's clock and
 * fires the events it crossed, and RunIKPass follows once the layers are done. Since parameters
 * are shared, a Trigger used up by layer 0 is already off when layer 1 tests it. State changes go
 * through SwitchTo, whose fresh serial lets the event loop notice that a handler changed the layer
 * under it.
 */
#include "platform/anim/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/anim/AnimatorIKListener.h"
#include "platform/anim/AnimatorSystem.h"
#include "platform/core/World.h"

namespace tw {

void Animator::Reflect(TypeBuilder<Animator>& t) {
    t.Field("speed", &Animator::speed);
    // Bound as a plain field, so writing it does not itself rebuild the layers; Awake or
    // EnsureBuilt does that while built_ is still false.
    t.Field("controller", &Animator::controller_);
}
TW_REGISTER_COMPONENT(Animator)

// --- Set-up --------------------------------------------------------------------------------

void Animator::Awake() {
    // Must be set before OnEnable, which uses system_ without a check.
    system_ = &world().System<AnimatorSystem>();
    // An animator already built by an earlier call keeps the parameters and states it was given
    // since then.
    if (!built_)
        Rebuild();
}

void Animator::OnEnable() {
    system_->Add(*this);
}

void Animator::OnDisable() {
    system_->Remove(*this);
}

Status Animator::SetController(AnimatorController controller) {
    // Checked before anything is moved, so a refused controller leaves the current one playing.
    if (Status s = controller.Check(); !s)
        return Error{"Animator on '" + gameObject().Path() + "': " + s.error()};
    controller_ = std::move(controller);
    Rebuild();
    return {};
}

void Animator::Rebuild() {
    built_ = true;
    // Guarantees a layer 0 even for an empty controller, so layerCount is at least 1 once built.
    if (controller_.layers.empty())
        controller_.layers.emplace_back();
    parameters_.clear();
    for (const AnimatorParameter& p : controller_.parameters)
        parameters_[p.name] = Parameter{p.type, p.defaultFloat, p.defaultBool};
    // nextSerial_ is not reset with the layers, so a serial remembered from before a rebuild
    // cannot match a new one. AdvanceLayer relies on this when a handler swaps the controller.
    layers_.assign(controller_.layers.size(), LayerState{});
    for (size_t i = 0; i < layers_.size(); ++i) {
        const AnimatorLayer& def = controller_.layers[i];
        layers_[i].weight = i == 0 ? 1.0f : def.weight;
        // No default state named means the first state in the list; a layer without states gets
        // -1, which CurrentState turns into null.
        int start = def.defaultState.empty() ? 0 : FindState(def, def.defaultState);
        if (def.states.empty())
            start = -1;
        SwitchTo(static_cast<int>(i), start, 0);
    }
    ik_ = {};
}

void Animator::EnsureBuilt() const {
    // Queries are const but may come before Awake, hence the cast for this one-time build.
    if (!built_)
        const_cast<Animator*>(this)->Rebuild();
}

void Animator::WarnOnce(const std::string& key, const std::string& message) const {
    // Keys outlive a controller swap, so a problem reported under the old controller stays silent
    // under the new one.
    if (!warned_.insert(key).second)
        return;
    std::fprintf(stderr, "Animator on '%s': %s\n", gameObject().Path().c_str(), message.c_str());
}

// --- Parameters ----------------------------------------------------------------------------

Animator::Parameter* Animator::Find(std::string_view name, AnimatorParameterType type,
                                    bool create) {
    // Shared lookup behind the setters and getters; `create` marks a write. The pointer stays
    // valid until Rebuild clears the map, because map nodes do not move when others are added.
    EnsureBuilt();
    auto it = parameters_.find(name);
    if (it == parameters_.end()) {
        if (!create)
            return nullptr;
        it = parameters_.emplace(std::string(name), Parameter{type, 0, false}).first;
    }
    // A Trigger reads as a Bool; nothing else mixes.
    const bool readsAsBool =
        type == AnimatorParameterType::Bool && it->second.type == AnimatorParameterType::Trigger;
    // Writes must match the type exactly: GetBool on a Trigger works, SetBool on it warns and does
    // nothing. Likewise, after SetFloat has created "x", GetBool("x") warns and gives false.
    if (it->second.type != type && !(readsAsBool && !create)) {
        WarnOnce("type:" + std::string(name), "parameter \"" + std::string(name) + "\" is a " +
                                                  std::string(EnumName(it->second.type)) +
                                                  ", not a " + std::string(EnumName(type)));
        return nullptr;
    }
    return &it->second;
}

const Animator::Parameter* Animator::Find(std::string_view name, AnimatorParameterType type) const {
    // With `create` false the lookup adds no parameter, though it may build the animator or record
    // a warning.
    return const_cast<Animator*>(this)->Find(name, type, false);
}

void Animator::SetFloat(std::string_view name, float value) {
    if (Parameter* p = Find(name, AnimatorParameterType::Float, true))
        p->f = value;
}

float Animator::GetFloat(std::string_view name) const {
    const Parameter* p = Find(name, AnimatorParameterType::Float);
    return p ? p->f : 0.0f;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (Parameter* p = Find(name, AnimatorParameterType::Bool, true))
        p->b = value;
}

bool Animator::GetBool(std::string_view name) const {
    const Parameter* p = Find(name, AnimatorParameterType::Bool);
    return p && p->b;
}

void Animator::SetTrigger(std::string_view name) {
    if (Parameter* p = Find(name, AnimatorParameterType::Trigger, true))
        p->b = true;
}

void Animator::ResetTrigger(std::string_view name) {
    // Resetting an unknown name still creates it, as an unset Trigger, which fixes its type for
    // later calls.
    if (Parameter* p = Find(name, AnimatorParameterType::Trigger, true))
        p->b = false;
}

// --- Layers --------------------------------------------------------------------------------

int Animator::layerCount() const {
    EnsureBuilt();
    return static_cast<int>(layers_.size());
}

bool Animator::ValidLayer(int layer, const char* what) const {
    // layerCount builds the animator if needed, so once this returns true the caller may index
    // layers_ and controller_.layers directly.
    if (layer >= 0 && layer < layerCount())
        return true;
    WarnOnce(std::string("layer:") + what + std::to_string(layer),
             std::string(what) + ": no layer " + std::to_string(layer) + " (there are " +
                 std::to_string(layerCount()) + ")");
    return false;
}

int Animator::GetLayerIndex(std::string_view name) const {
    EnsureBuilt();
    for (size_t i = 0; i < controller_.layers.size(); ++i)
        if (controller_.layers[i].name == name)
            return static_cast<int>(i);
    return -1;
}

std::string_view Animator::GetLayerName(int layer) const {
    if (layer < 0 || layer >= layerCount())
        return {};
    // The view points into controller_ and dies with the next SetController.
    return controller_.layers[static_cast<size_t>(layer)].name;
}

void Animator::SetLayerWeight(int layer, float weight) {
    if (!ValidLayer(layer, "SetLayerWeight") || layer == 0)
        return;
    // NaN is stored as 0 rather than passed to the clamp.
    layers_[static_cast<size_t>(layer)].weight = std::isnan(weight) ? 0.0f : Clamp01(weight);
}

float Animator::GetLayerWeight(int layer) const {
    if (layer < 0 || layer >= layerCount())
        return 0;
    return layer == 0 ? 1.0f : layers_[static_cast<size_t>(layer)].weight;
}

// --- States --------------------------------------------------------------------------------

const AnimatorState* Animator::CurrentState(int layer) const {
    // Expects a valid layer index. The returned pointer leads into controller_, so it must not be
    // used after code that could replace the controller.
    const LayerState& l = layers_[static_cast<size_t>(layer)];
    if (l.state < 0)
        return nullptr;
    return &controller_.layers[static_cast<size_t>(layer)].states[static_cast<size_t>(l.state)];
}

void Animator::SwitchTo(int layer, int state, double time) {
    LayerState& l = layers_[static_cast<size_t>(layer)];
    l.state = state;
    l.time = time;
    // Switching to the state already playing also takes a new serial, so a restart cuts off
    // pending events just as a real change does.
    l.serial = nextSerial_++;
}

bool Animator::HasState(int layer, std::string_view stateName) const {
    return layer >= 0 && layer < layerCount() &&
           FindState(controller_.layers[static_cast<size_t>(layer)], stateName) >= 0;
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (!ValidLayer(layer, "Play"))
        return;
    const AnimatorLayer& def = controller_.layers[static_cast<size_t>(layer)];
    const int state = FindState(def, stateName);
    if (state < 0) {
        WarnOnce(
            "state:" + std::to_string(layer) + ":" + std::string(stateName),
            "Play: layer \"" + def.name + "\" has no state \"" + std::string(stateName) + "\"");
        return;
    }
    const float length = def.states[static_cast<size_t>(state)].length;
    // NaN and infinity start the state at 0 like a negative value. There is no upper bound: on a
    // looping state 2 seconds long, 0.25 starts at 0.5 s and 1.5 at 3 s, halfway through the
    // second pass.
    const float t = std::isfinite(normalizedTime) && normalizedTime > 0 ? normalizedTime : 0;
    SwitchTo(layer, state, static_cast<double>(t) * length);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    AnimatorStateInfo info;
    if (!ValidLayer(layer, "GetCurrentAnimatorStateInfo"))
        return info;
    const AnimatorState* s = CurrentState(layer);
    if (!s)
        return info;
    info.name = s->name;
    info.length = s->length;
    // Divided in double and narrowed afterwards, so a long-running clock loses less precision.
    // With a length of 2, a time of 5 gives 2.5.
    info.normalizedTime = static_cast<float>(layers_[static_cast<size_t>(layer)].time / s->length);
    info.speed = s->speed;
    info.loop = s->loop;
    return info;
}

// --- The frame -----------------------------------------------------------------------------

bool Animator::Holds(const AnimatorCondition& c) const {
    auto it = parameters_.find(c.parameter);
    // An unknown parameter fails in each mode, IfNot included. TakeTransition counts on this when
    // it looks the name up again.
    if (it == parameters_.end())
        return false;
    const Parameter& p = it->second;
    switch (c.mode) {
        case AnimatorCondition::Mode::If:
            return p.b;
        case AnimatorCondition::Mode::IfNot:
            return !p.b;
        case AnimatorCondition::Mode::Greater:
            return p.f > c.threshold;
        case AnimatorCondition::Mode::Less:
            return p.f < c.threshold;
    }
    return false;
}

void Animator::TakeTransition(int layer) {
    const AnimatorLayer& def = controller_.layers[static_cast<size_t>(layer)];
    const LayerState& l = layers_[static_cast<size_t>(layer)];
    const AnimatorState* current = CurrentState(layer);
    for (const AnimatorTransition& t : def.transitions) {
        // An empty `from` matches whatever state is current, even none.
        if (!t.from.empty() && (!current || current->name != t.from))
            continue;
        // Without this, a transition from any state would restart its own target on each frame its
        // conditions hold. Naming the state in `from` still allows a deliberate restart.
        if (t.from.empty() && current && current->name == t.to)
            continue;
        // A negative exitTime means no wait. With exitTime 0.9 and a length of 2 the transition
        // waits for 1.8 s; as the time is not wrapped, it stays eligible in later loops.
        if (t.exitTime >= 0 && (!current || l.time / current->length < t.exitTime))
            continue;
        if (!std::all_of(t.conditions.begin(), t.conditions.end(),
                         [&](const AnimatorCondition& c) { return Holds(c); }))
            continue;
        // Triggers are used up just for the transition taken, not for those that failed on another
        // condition. The lookup cannot miss, since Holds found these names a moment ago.
        for (const AnimatorCondition& c : t.conditions) {
            auto it = parameters_.find(c.parameter);
            if (it->second.type == AnimatorParameterType::Trigger)
                it->second.b = false;
        }
        // One transition per layer and frame: a chain from A through B to C needs two frames. The
        // new state starts at 0 and then receives this frame's full time step.
        SwitchTo(layer, FindState(def, t.to), 0);
        return;
    }
}

void Animator::AdvanceLayer(int layer, float dt) {
    TakeTransition(layer);
    const AnimatorState* s = CurrentState(layer);
    if (!s)
        return;
    // The factors multiply: speed 1, state speed 2 and a parameter of 0.5 advance the state by 0.1
    // s for a dt of 0.1.
    float rate = std::max(0.0f, speed) * s->speed;
    if (!s->speedParameter.empty())
        rate *= GetFloat(s->speedParameter);
    // Written as negations so that NaN stops here too. A zero or negative rate freezes the clock
    // and fires nothing, although a transition may already have been taken above.
    if (!(rate > 0) || !(dt > 0))
        return;
    LayerState& l = layers_[static_cast<size_t>(layer)];
    const double from = l.time;
    const double to = from + static_cast<double>(dt) * rate;
    l.time = to;

    // Events whose time falls in [from, to): once per pass, every pass of a looping state.
    struct Due {
        // Measured on the layer's unwrapped clock, so events from different passes sort correctly.
        double at;
        size_t index;
    };
    std::vector<Due> due;
    const double length = s->length;
    for (size_t i = 0; i < s->events.size(); ++i) {
        const double t = s->events[i].time;
        if (!s->loop) {
            // An event exactly at `to` waits for the next advance, where it equals `from`, so it
            // is neither lost nor fired twice.
            if (t >= from && t < to)
                due.push_back({t, i});
            continue;
        }
        // First pass whose event is not before `from`. With length 2, an event at 0.5 and a clock
        // going from 1.9 to 4.6, k starts at 1 and the event fires at 2.5 and 4.5. The floor of 0
        // keeps an event at the very end of the state from starting in pass -1.
        double k = std::max(0.0, std::ceil((from - t) / length));
        for (double at = k * length + t; at < to; k += 1, at = k * length + t)
            if (at >= from)
                due.push_back({at, i});
    }
    if (due.empty())
        return;
    // Entries were gathered event by event, so passes are interleaved here; the stable sort keeps
    // events due at the same moment in their listed order.
    std::stable_sort(due.begin(), due.end(),
                     [](const Due& a, const Due& b) { return a.at < b.at; });

    // A handler may switch this layer's state, swap the controller or switch the animator
    // off; the rest of this pass's events then belong to a state no longer playing.
    const uint64_t serial = l.serial;
    // Names are copied before anything fires, because a handler that swaps the controller would
    // leave `s` dangling.
    const std::string stateName = s->name;
    std::vector<std::string> methods;
    methods.reserve(due.size());
    for (const Due& d : due)
        methods.push_back(s->events[d.index].method);
    for (const std::string& m : methods) {
        // The layer count comes first: a swapped-in controller may have fewer layers, and the
        // index would then be out of range.
        if (layer >= layerCount() || layers_[static_cast<size_t>(layer)].serial != serial ||
            !isActiveAndEnabled())
            break;
        FireEvent(m, stateName);
    }
}

void Animator::FireEvent(const std::string& method, const std::string& stateName) {
    // Receivers are looked up at each event: components may come and go between events.
    std::vector<Ref<Component>> receivers;
    std::vector<const std::function<void(Component&)>*> calls;
    for (const auto& c : gameObject().components()) {
        const Component& component = *c;
        // Looked up by the component's exact runtime type, so the method must be found in that
        // type's own registry entry.
        const ComponentInfo* info =
            ComponentRegistry::Instance().Find(std::type_index(typeid(component)));
        if (!info)
            continue;
        auto it = info->methods.find(method);
        if (it == info->methods.end())
            continue;
        receivers.emplace_back(c.get());
        calls.push_back(&it->second);
    }
    if (receivers.empty()) {
        WarnOnce("event:" + method, "animation event \"" + method + "\" of state \"" + stateName +
                                        "\" has no receiver");
        return;
    }
    // Calling happens after collecting, so a handler may add or remove components without
    // disturbing the walk over the list. A receiver that an earlier one destroyed yields null and
    // is skipped.
    for (size_t i = 0; i < receivers.size(); ++i)
        if (Component* c = receivers[i].get())
            (*calls[i])(*c);
}

void Animator::RunIKPass() {
    // Weights are cleared even when nobody listens, so old goals stop pulling; positions and
    // rotations keep their last values.
    for (AnimatorIKGoal& g : ik_) {
        g.positionWeight = 0;
        g.rotationWeight = 0;
    }
    std::vector<Ref<Component>> listeners;
    for (const auto& c : gameObject().components())
        if (dynamic_cast<AnimatorIKListener*>(c.get()))
            listeners.emplace_back(c.get());
    if (listeners.empty())
        return;
    for (int layer = 0; layer < layerCount(); ++layer) {
        if (!controller_.layers[static_cast<size_t>(layer)].ikPass)
            continue;
        for (const Ref<Component>& ref : listeners) {
            Component* c = ref.get();
            // Checked again before each call, since an earlier listener may have removed or
            // disabled this one or the animator itself.
            if (!c || !c->isActiveAndEnabled() || !isActiveAndEnabled())
                continue;
            // Cannot be null: `listeners` holds just components that passed this same cast.
            dynamic_cast<AnimatorIKListener*>(c)->OnAnimatorIK(layer);
        }
    }
}

void Animator::Advance(float dt) {
    for (int layer = 0; layer < layerCount(); ++layer) {
        AdvanceLayer(layer, dt);
        // A handler that switches the animator off ends the frame here, skipping the remaining
        // layers and the IK pass.
        if (!isActiveAndEnabled())
            return;
    }
    RunIKPass();
}

// --- Inverse kinematics ----------------------------------------------------------------------

void Animator::SetIKPosition(AvatarIKGoal goal, Vec3 worldPosition) {
    Goal(goal).position = worldPosition;
}

void Animator::SetIKRotation(AvatarIKGoal goal, Quat worldRotation) {
    Goal(goal).rotation = worldRotation;
}

void Animator::SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    Goal(goal).positionWeight = std::isnan(weight) ? 0.0f : Clamp01(weight);
}

void Animator::SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    Goal(goal).rotationWeight = std::isnan(weight) ? 0.0f : Clamp01(weight);
}

}  // namespace tw
