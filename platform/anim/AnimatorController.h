// What an Animator plays, as level data: named parameters, and layers of named states with
// their lengths, loop flags and animation events, switched by Play or by transitions whose
// conditions read the parameters. Read-only once loaded; the Animator keeps the run-time
// state.
//
//   "controller": {
//     "parameters": [{"name": "speed", "type": "Float"}, {"name": "axe_mine", "type": "Bool"}],
//     "layers": [{"name": "Base Layer", "defaultState": "run", "ikPass": true,
//                 "states": [{"name": "run", "length": 0.8, "loop": true},
//                            {"name": "swing", "length": 1.0, "loop": true,
//                             "events": [{"time": 0.3, "method": "HitStart"},
//                                        {"time": 0.6, "method": "HitEnd"}]}],
//                 "transitions": [{"from": "run", "to": "swing",
//                                  "conditions": [{"parameter": "axe_mine", "mode": "If"}]},
//                                 {"from": "swing", "to": "run",
//                                  "conditions": [{"parameter": "axe_mine", "mode": "IfNot"}]}]}]
//   }
#pragma once

#include <string>
#include <vector>

#include "platform/scene/Reflect.h"

namespace tw {

enum class AnimatorParameterType : int32_t { Float, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    /// Starting value of a Float parameter.
    float defaultFloat = 0;
    /// Starting value of a Bool parameter.
    bool defaultBool = false;

    static void Reflect(RecordBuilder<AnimatorParameter>& b);
};

/// A parameterless method called on the components of the animator's object when the state's
/// time passes `time`.
struct AnimationEvent {
    /// Seconds from the start of the state, 0..length.
    float time = 0;
    /// A method registered by a component type (TypeBuilder::Method).
    std::string method;

    static void Reflect(RecordBuilder<AnimationEvent>& b);
};

struct AnimatorState {
    std::string name;
    /// Seconds one pass takes at speed 1; greater than 0.
    float length = 1;
    /// At the end a looping state starts over; another holds its last pose.
    bool loop = false;
    /// Playback rate, 0 or more.
    float speed = 1;
    /// Float parameter multiplying the rate (the dig speed); empty for none.
    std::string speedParameter;
    /// In any order; fired in time order.
    std::vector<AnimationEvent> events;

    static void Reflect(RecordBuilder<AnimatorState>& b);
};

struct AnimatorCondition {
    enum class Mode : int32_t { If, IfNot, Greater, Less };

    std::string parameter;
    /// If: a Bool or Trigger is set; IfNot: a Bool is clear; Greater/Less: a Float against
    /// the threshold.
    Mode mode = Mode::If;
    float threshold = 0;

    static void Reflect(RecordBuilder<AnimatorCondition>& b);
};

/// Switches a layer to `to` (from its start) when every condition holds. Checked each frame
/// before the layer's time advances, in list order; the first that holds wins.
struct AnimatorTransition {
    /// State it leaves; empty for any state (which then never re-enters `to` while in it).
    std::string from;
    std::string to;
    std::vector<AnimatorCondition> conditions;
    /// Normalized time the state must have reached first; negative for none.
    float exitTime = -1;

    static void Reflect(RecordBuilder<AnimatorTransition>& b);
};

struct AnimatorLayer {
    std::string name = "Base Layer";
    /// Blend weight 0..1; the base layer (index 0) always weighs 1.
    float weight = 1;
    /// Whether OnAnimatorIK is called for this layer.
    bool ikPass = false;
    /// State the layer starts in; empty for the first state.
    std::string defaultState;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;

    static void Reflect(RecordBuilder<AnimatorLayer>& b);
};

struct AnimatorController {
    std::vector<AnimatorParameter> parameters;
    /// Empty means a single base layer without states.
    std::vector<AnimatorLayer> layers;

    static void Reflect(RecordBuilder<AnimatorController>& b);

    /// Checks names, references and numbers; the message starts with the path of the bad
    /// entry ("layers[0].states[1].length: must be greater than 0").
    Status Check() const;
    /// Index of the named parameter, or -1.
    int FindParameter(std::string_view name) const;
};

/// Index of the named state of `layer`, or -1.
int FindState(const AnimatorLayer& layer, std::string_view name);

/// Level data is checked as it is read, so a broken controller rejects its scene file.
template <>
struct FieldCodec<AnimatorController> {
    static Status Read(const Json& j, AnimatorController& v, LoadContext& ctx);
};

}  // namespace tw

TW_ENUM_NAMES(tw::AnimatorParameterType, {"Float", tw::AnimatorParameterType::Float},
              {"Bool", tw::AnimatorParameterType::Bool},
              {"Trigger", tw::AnimatorParameterType::Trigger})
TW_ENUM_NAMES(tw::AnimatorCondition::Mode, {"If", tw::AnimatorCondition::Mode::If},
              {"IfNot", tw::AnimatorCondition::Mode::IfNot},
              {"Greater", tw::AnimatorCondition::Mode::Greater},
              {"Less", tw::AnimatorCondition::Mode::Less})
