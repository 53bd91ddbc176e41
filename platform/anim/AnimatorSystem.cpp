#include "platform/anim/AnimatorSystem.h"

#include <algorithm>

#include "platform/anim/Animator.h"

namespace tw {

AnimatorSystem::AnimatorSystem(World& /*world*/) {}

void AnimatorSystem::Add(Animator& animator) {
    if (std::find(animators_.begin(), animators_.end(), &animator) == animators_.end())
        animators_.emplace_back(&animator);
}

void AnimatorSystem::Remove(Animator& animator) {
    std::erase_if(animators_, [&](const Ref<Animator>& r) { return r.get() == &animator; });
}

void AnimatorSystem::Update(float dt) {
    // Events may enable, disable or add animators: walk a copy and skip those no longer on.
    const std::vector<Ref<Animator>> snapshot = animators_;
    for (const Ref<Animator>& ref : snapshot)
        if (Animator* a = ref.get(); a && a->isActiveAndEnabled())
            a->Advance(dt);
    std::erase_if(animators_, [](const Ref<Animator>& r) { return !r; });
}

}  // namespace tw
