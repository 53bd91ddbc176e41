// Plays an AnimatorController on its object: named parameters, layers with weights, the
// current state of each layer with its time, animation events that call methods of the
// object's components, and hand goals for inverse kinematics. It models what the character
// does; the renderer reads it to pose the character.
//
// Each frame, after Update and before LateUpdate (AnimatorSystem), every enabled animator:
// per layer, takes the first transition whose conditions hold, advances the state's time by
// frame time x speed x state speed (x its speed parameter) and fires the events whose time
// it passed; then clears the IK weights and calls OnAnimatorIK of its listeners.
#pragma once

#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/AnimatorController.h"
#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class AnimatorSystem;

enum class AvatarIKGoal : int32_t { LeftFoot, RightFoot, LeftHand, RightHand };

/// One limb's goal as last set this frame.
struct AnimatorIKGoal {
    /// World position.
    Vec3 position{0};
    /// World rotation.
    Quat rotation = Identity();
    /// 0 leaves the animated pose, 1 reaches the goal.
    float positionWeight = 0;
    float rotationWeight = 0;
};

/// A layer's current state. A copy: it does not follow later changes.
struct AnimatorStateInfo {
    /// Empty for a layer without states.
    std::string name;
    /// Seconds one pass takes at speed 1.
    float length = 0;
    /// Time in the state over its length: the integer part counts completed loops; a state
    /// that does not loop keeps counting past 1 while it holds its last pose.
    float normalizedTime = 0;
    float speed = 1;
    bool loop = false;

    bool IsName(std::string_view n) const { return name == n; }
};

class Animator : public Component {
public:
    /// Playback rate of every layer, 0 or more (negative plays as 0).
    float speed = 1;

    /// The controller in use; layers and parameters follow it.
    const AnimatorController& controller() const { return controller_; }
    /// Replaces the controller and restarts: every layer in its default state at time 0,
    /// parameters at their defaults. A controller that fails AnimatorController::Check is
    /// refused and changes nothing.
    Status SetController(AnimatorController controller);

    // --- Parameters ----------------------------------------------------------------------
    // A name the controller does not declare becomes a parameter of the type first set.
    // Reading an unknown name gives 0 / false; using a parameter as another type is
    // reported once on stderr and changes nothing.
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    /// A Bool's value, or whether a Trigger is set.
    bool GetBool(std::string_view name) const;
    /// Sets a Trigger until a transition uses it (or ResetTrigger).
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    // --- Layers --------------------------------------------------------------------------
    int layerCount() const;
    /// Index of the named layer, or -1.
    int GetLayerIndex(std::string_view name) const;
    std::string_view GetLayerName(int layer) const;
    /// Weight clamped to 0..1. The base layer (0) always weighs 1; setting it does nothing.
    /// An index out of range is reported on stderr.
    void SetLayerWeight(int layer, float weight);
    /// 1 for the base layer; 0 for an index out of range.
    float GetLayerWeight(int layer) const;

    // --- States --------------------------------------------------------------------------
    /// Switches `layer` to the named state at `normalizedTime` (0: its start; negative
    /// reads as 0), at once: GetCurrentAnimatorStateInfo reports it right after. Events from
    /// that time on fire as it plays. An unknown state or layer is reported on stderr.
    void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    bool HasState(int layer, std::string_view stateName) const;

    // --- Inverse kinematics ----------------------------------------------------------------
    // Set from OnAnimatorIK: the weights are cleared before each frame's IK pass, so a goal
    // lasts for the frame it was set in.
    void SetIKPosition(AvatarIKGoal goal, Vec3 worldPosition);
    void SetIKRotation(AvatarIKGoal goal, Quat worldRotation);
    /// 0..1, clamped.
    void SetIKPositionWeight(AvatarIKGoal goal, float weight);
    void SetIKRotationWeight(AvatarIKGoal goal, float weight);
    Vec3 GetIKPosition(AvatarIKGoal goal) const { return Goal(goal).position; }
    Quat GetIKRotation(AvatarIKGoal goal) const { return Goal(goal).rotation; }
    float GetIKPositionWeight(AvatarIKGoal goal) const { return Goal(goal).positionWeight; }
    float GetIKRotationWeight(AvatarIKGoal goal) const { return Goal(goal).rotationWeight; }
    const AnimatorIKGoal& ikGoal(AvatarIKGoal goal) const { return Goal(goal); }

    /// One frame of `dt` seconds (AnimatorSystem calls it; tests may too).
    void Advance(float dt);

    static void Reflect(TypeBuilder<Animator>& t);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    struct Parameter {
        AnimatorParameterType type = AnimatorParameterType::Float;
        float f = 0;
        bool b = false;
    };
    struct LayerState {
        int state = -1;   // index into the layer's states, -1 for none
        double time = 0;  // seconds since the state started, at its rate, unwrapped
        float weight = 1;
        uint64_t serial = 0;  // changes whenever the state is switched
    };

    void Rebuild();
    // Built at Awake, or at the first call before it (an animator on an inactive object).
    void EnsureBuilt() const;
    bool ValidLayer(int layer, const char* what) const;
    const AnimatorState* CurrentState(int layer) const;
    void SwitchTo(int layer, int state, double time);
    void TakeTransition(int layer);
    bool Holds(const AnimatorCondition& c) const;
    void AdvanceLayer(int layer, float dt);
    void FireEvent(const std::string& method, const std::string& stateName);
    void RunIKPass();
    Parameter* Find(std::string_view name, AnimatorParameterType type, bool create);
    const Parameter* Find(std::string_view name, AnimatorParameterType type) const;
    void WarnOnce(const std::string& key, const std::string& message) const;
    AnimatorIKGoal& Goal(AvatarIKGoal goal) { return ik_[static_cast<size_t>(goal)]; }
    const AnimatorIKGoal& Goal(AvatarIKGoal goal) const { return ik_[static_cast<size_t>(goal)]; }

    AnimatorController controller_;
    std::vector<LayerState> layers_;
    std::map<std::string, Parameter, std::less<>> parameters_;
    std::array<AnimatorIKGoal, 4> ik_{};
    AnimatorSystem* system_ = nullptr;
    uint64_t nextSerial_ = 1;
    bool built_ = false;
    mutable std::set<std::string, std::less<>> warned_;
};

}  // namespace tw

TW_ENUM_NAMES(tw::AvatarIKGoal, {"LeftFoot", tw::AvatarIKGoal::LeftFoot},
              {"RightFoot", tw::AvatarIKGoal::RightFoot}, {"LeftHand", tw::AvatarIKGoal::LeftHand},
              {"RightHand", tw::AvatarIKGoal::RightHand})
