/*
 * Names the fields of the controller records for loading and checks that a controller is
 * consistent before it may play. FindProblem walks parameters, then layers with their states and
 * transitions, building a path as it descends and stopping at the first problem. Check and the
 * codec's Read both go through it, so a controller built in code and one read from JSON obey the
 * same rules. Animator leans on those rules when it divides by a state's length or looks up a
 * transition's target.
 */
#include "platform/anim/AnimatorController.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <set>

namespace tw {

void AnimatorParameter::Reflect(RecordBuilder<AnimatorParameter>& b) {
    b.Field("name", &AnimatorParameter::name);
    b.Field("type", &AnimatorParameter::type);
    b.Field("defaultFloat", &AnimatorParameter::defaultFloat);
    b.Field("defaultBool", &AnimatorParameter::defaultBool);
}

void AnimationEvent::Reflect(RecordBuilder<AnimationEvent>& b) {
    b.Field("time", &AnimationEvent::time);
    b.Field("method", &AnimationEvent::method);
}

void AnimatorState::Reflect(RecordBuilder<AnimatorState>& b) {
    b.Field("name", &AnimatorState::name);
    b.Field("length", &AnimatorState::length);
    b.Field("loop", &AnimatorState::loop);
    b.Field("speed", &AnimatorState::speed);
    b.Field("speedParameter", &AnimatorState::speedParameter);
    b.Field("events", &AnimatorState::events);
}

void AnimatorCondition::Reflect(RecordBuilder<AnimatorCondition>& b) {
    b.Field("parameter", &AnimatorCondition::parameter);
    b.Field("mode", &AnimatorCondition::mode);
    b.Field("threshold", &AnimatorCondition::threshold);
}

void AnimatorTransition::Reflect(RecordBuilder<AnimatorTransition>& b) {
    b.Field("from", &AnimatorTransition::from);
    b.Field("to", &AnimatorTransition::to);
    b.Field("conditions", &AnimatorTransition::conditions);
    b.Field("exitTime", &AnimatorTransition::exitTime);
}

void AnimatorLayer::Reflect(RecordBuilder<AnimatorLayer>& b) {
    b.Field("name", &AnimatorLayer::name);
    b.Field("weight", &AnimatorLayer::weight);
    b.Field("ikPass", &AnimatorLayer::ikPass);
    b.Field("defaultState", &AnimatorLayer::defaultState);
    b.Field("states", &AnimatorLayer::states);
    b.Field("transitions", &AnimatorLayer::transitions);
}

void AnimatorController::Reflect(RecordBuilder<AnimatorController>& b) {
    b.Field("parameters", &AnimatorController::parameters);
    b.Field("layers", &AnimatorController::layers);
}

int AnimatorController::FindParameter(std::string_view name) const {
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Returns the first match; CheckLayer refuses duplicate names, so in a checked layer it is the
// sole one. An empty name gives -1 there, as states must be named.
int FindState(const AnimatorLayer& layer, std::string_view name) {
    for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == name)
            return static_cast<int>(i);
    return -1;
}

namespace {

// The path is kept apart from the message so that Read can join it to the field being loaded,
// while Check simply puts it in front.
struct Problem {
    std::string path;
    std::string what;
};

// Index("states", 2) gives "states[2]".
std::string Index(const char* list, size_t i) {
    return std::string(list) + "[" + std::to_string(i) + "]";
}

std::string Seconds(float s) {
    char buf[32];
    // %g drops trailing zeros: 2 prints as "2 s" and 1.5 as "1.5 s".
    std::snprintf(buf, sizeof buf, "%g s", static_cast<double>(s));
    return buf;
}

std::string Quoted(std::string_view s) {
    return QuoteText(s);
}

std::optional<Problem> CheckCondition(const AnimatorController& c, const AnimatorCondition& cond,
                                      const std::string& at) {
    const int p = c.FindParameter(cond.parameter);
    if (p < 0)
        return Problem{at + ".parameter", "no parameter " + Quoted(cond.parameter)};
    const AnimatorParameterType type = c.parameters[static_cast<size_t>(p)].type;
    using Mode = AnimatorCondition::Mode;
    // Animator tests If and IfNot on the bool value and Greater and Less on the float value, so a
    // mismatched mode would read a value that parameter type does not use. IfNot is refused for a
    // Trigger, while If accepts it.
    const bool fits = (cond.mode == Mode::If && type != AnimatorParameterType::Float) ||
                      (cond.mode == Mode::IfNot && type == AnimatorParameterType::Bool) ||
                      ((cond.mode == Mode::Greater || cond.mode == Mode::Less) &&
                       type == AnimatorParameterType::Float);
    if (!fits)
        return Problem{at + ".mode", std::string(EnumName(cond.mode)) + " does not apply to the " +
                                         std::string(EnumName(type)) + " parameter " +
                                         Quoted(cond.parameter)};
    // Applies to If and IfNot as well, although they do not compare against the threshold.
    if (!std::isfinite(cond.threshold))
        return Problem{at + ".threshold", "must be a finite number"};
    return std::nullopt;
}

std::optional<Problem> CheckState(const AnimatorController& c, const AnimatorState& s,
                                  const std::string& at) {
    if (s.name.empty())
        return Problem{at + ".name", "a state needs a name"};
    // The negated comparison also refuses NaN. Animator divides by the length for exit times,
    // normalized time and loop counts, so zero must not get through.
    if (!(s.length > 0) || !std::isfinite(s.length))
        return Problem{at + ".length", "must be greater than 0 seconds"};
    // Zero is allowed and holds the state at its current time.
    if (!(s.speed >= 0) || !std::isfinite(s.speed))
        return Problem{at + ".speed", "must be 0 or more"};
    if (!s.speedParameter.empty()) {
        const int p = c.FindParameter(s.speedParameter);
        // It must be declared as a Float, because Animator multiplies the playback rate by it and
        // an unknown name would read as 0 and freeze the state.
        if (p < 0 || c.parameters[static_cast<size_t>(p)].type != AnimatorParameterType::Float)
            return Problem{at + ".speedParameter",
                           "no Float parameter " + Quoted(s.speedParameter)};
    }
    for (size_t i = 0; i < s.events.size(); ++i) {
        const AnimationEvent& e = s.events[i];
        const std::string ea = at + "." + Index("events", i);
        // Both ends are allowed: with a length of 2, an event at 2 passes and one at 2.1 is
        // refused, as is NaN.
        if (!(e.time >= 0 && e.time <= s.length))
            return Problem{ea + ".time",
                           "must be between 0 and the state's length (" + Seconds(s.length) + ")"};
        if (e.method.empty())
            return Problem{ea + ".method", "an event needs a method name"};
    }
    return std::nullopt;
}

std::optional<Problem> CheckLayer(const AnimatorController& c, const AnimatorLayer& layer,
                                  const std::string& at) {
    if (layer.name.empty())
        return Problem{at + ".name", "a layer needs a name"};
    // Checked for the first layer too, even though Animator gives that one a weight of 1
    // regardless.
    if (!(layer.weight >= 0 && layer.weight <= 1))
        return Problem{at + ".weight", "must be between 0 and 1"};
    // Holds views into the controller's own strings, which stay unchanged while the check runs.
    std::set<std::string_view> names;
    for (size_t i = 0; i < layer.states.size(); ++i) {
        const std::string sa = at + "." + Index("states", i);
        // Runs before the duplicate test, so an unnamed state is reported as unnamed and not as a
        // duplicate.
        if (auto p = CheckState(c, layer.states[i], sa))
            return p;
        if (!names.insert(layer.states[i].name).second)
            return Problem{sa + ".name", "a second state named " + Quoted(layer.states[i].name)};
    }
    // Empty is accepted and makes Animator start in the first state.
    if (!layer.defaultState.empty() && FindState(layer, layer.defaultState) < 0)
        return Problem{at + ".defaultState", "no state " + Quoted(layer.defaultState)};
    for (size_t i = 0; i < layer.transitions.size(); ++i) {
        const AnimatorTransition& t = layer.transitions[i];
        const std::string ta = at + "." + Index("transitions", i);
        // Empty means any state, so just a name that is given has to exist.
        if (!t.from.empty() && FindState(layer, t.from) < 0)
            return Problem{ta + ".from", "no state " + Quoted(t.from)};
        // Unlike `from`, the target is required. It follows that a layer without states cannot
        // have transitions.
        if (FindState(layer, t.to) < 0)
            return Problem{ta + ".to", "no state " + Quoted(t.to)};
        // Negative values pass, since they stand for no exit time.
        if (!std::isfinite(t.exitTime))
            return Problem{ta + ".exitTime", "must be a finite number"};
        for (size_t k = 0; k < t.conditions.size(); ++k)
            if (auto p = CheckCondition(c, t.conditions[k], ta + "." + Index("conditions", k)))
                return p;
    }
    return std::nullopt;
}

// Parameters come first so that their names are known to be present and unique by the time states
// and conditions refer to them. A controller with no layers passes; Animator adds an empty one.
std::optional<Problem> FindProblem(const AnimatorController& c) {
    std::set<std::string_view> names;
    for (size_t i = 0; i < c.parameters.size(); ++i) {
        const std::string pa = Index("parameters", i);
        if (c.parameters[i].name.empty())
            return Problem{pa + ".name", "a parameter needs a name"};
        if (!names.insert(c.parameters[i].name).second)
            return Problem{pa + ".name",
                           "a second parameter named " + Quoted(c.parameters[i].name)};
        if (!std::isfinite(c.parameters[i].defaultFloat))
            return Problem{pa + ".defaultFloat", "must be a finite number"};
    }
    // Reused for layer names: they must differ among themselves but may equal a parameter's name.
    names.clear();
    for (size_t i = 0; i < c.layers.size(); ++i) {
        const std::string la = Index("layers", i);
        if (auto p = CheckLayer(c, c.layers[i], la))
            return p;
        if (!names.insert(c.layers[i].name).second)
            return Problem{la + ".name", "a second layer named " + Quoted(c.layers[i].name)};
    }
    return std::nullopt;
}

}  // namespace

Status AnimatorController::Check() const {
    // The message reads like "layers[0].states[1].length: must be greater than 0 seconds".
    if (auto p = FindProblem(*this))
        return Error{p->path + ": " + p->what};
    return {};
}

Status FieldCodec<AnimatorController>::Read(const Json& j, AnimatorController& v,
                                            LoadContext& ctx) {
    // Reading comes first because the cross-checks need the whole record. If they then fail, `v`
    // already holds the refused data, so the caller must go by the returned status.
    if (Status s = ctx.ReadRecord(j, v); !s)
        return s;
    if (auto p = FindProblem(v)) {
        const std::string base = ctx.where().field;
        // The path is extended for the error and put back afterwards, so later errors from this
        // context name their own field. For a field "controller" it becomes
        // "controller.layers[0].name".
        ctx.where().field = base.empty() ? p->path : base + "." + p->path;
        Error e = ctx.Fail(p->what);
        ctx.where().field = base;
        return e;
    }
    return {};
}

}  // namespace tw
