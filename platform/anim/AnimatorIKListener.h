// Implemented by components that place an animated character's hands (or feet) each frame.
// A component derives from it next to Component:
//
//   class PlayerController : public tw::Component, public tw::AnimatorIKListener { ... };
#pragma once

namespace tw {

class AnimatorIKListener {
public:
    virtual ~AnimatorIKListener() = default;
    /// Called by the Animator on the same object once per frame for each layer whose ikPass
    /// is set, after the states have advanced; the place to set the IK goals. Only enabled
    /// components are called.
    virtual void OnAnimatorIK(int layerIndex) = 0;
};

}  // namespace tw
