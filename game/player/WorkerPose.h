// The worker's body language, read off its animator every frame: the tool in hand is raised
// and swung down through the work layer's swing (in the authored pose at the hit), the shovel
// is lifted and driven in through the dig state (home when the spade bites), and the body bobs with
// each step while running. Only the look: it moves the body and hand models, never the worker's own
// object or colliders.
#pragma once

#include "platform/anim/Animator.h"
#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class WorkerPose : public Component {
public:
    // --- Level data ------------------------------------------------------------------------
    /// The animator to read; the worker's own when not set.
    Ref<Animator> animator;
    /// Bobs while walking, dips while digging.
    Ref<GameObject> body;
    /// Turns about its x axis to swing the tool it holds.
    Ref<GameObject> hand;
    /// Height of a step's bob at full speed.
    float bobHeight = 0.12f;
    /// Steps per second at full speed.
    float stepRate = 2.5f;
    /// Degrees the hand is raised back at the top of a swing.
    float swingAngle = 95;
    /// Degrees the shovel is lifted between bites.
    float digAngle = 60;
    /// Where in a swing (0..1) the tool is lowest: the hit.
    float hitPhase = 0.4f;
    /// Where in a dig (0..1) the spade is deepest.
    float digPhase = 0.5f;

    /// Hand pitch, degrees, for a work state at `phase` (0 for a state that is not work).
    float HandPitch(std::string_view state, float phase) const;

    static void Reflect(TypeBuilder<WorkerPose>& t);

protected:
    void Start() override;
    void LateUpdate() override;

private:
    Vec3 bodyRest_{0};
    Quat handRest_ = Identity();
    bool rested_ = false;
    float stepClock_ = 0;
};

}  // namespace tw
