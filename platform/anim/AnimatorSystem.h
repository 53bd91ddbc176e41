// Advances every enabled Animator once a frame, after the components' Update and the frame's
// routines and before LateUpdate, so LateUpdate sees this frame's poses and goals.
#pragma once

#include <vector>

#include "platform/core/Ref.h"
#include "platform/core/World.h"

namespace tw {

class Animator;

class AnimatorSystem : public WorldSystem {
public:
    explicit AnimatorSystem(World& world);

    /// Animators register while enabled on an active object.
    void Add(Animator& animator);
    void Remove(Animator& animator);
    size_t animatorCount() const { return animators_.size(); }

    void Update(float dt) override;

private:
    std::vector<Ref<Animator>> animators_;
};

}  // namespace tw
