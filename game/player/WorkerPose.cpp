#include "game/player/WorkerPose.h"

#include <algorithm>
#include <cmath>

namespace tw {

namespace {

constexpr float kTau = 6.2831853f;

// 1 at `peak`, 0 half a cycle away, smooth in between.
float Wave(float phase, float peak) {
    return 0.5f * (1.0f + std::cos(kTau * (phase - peak)));
}

}  // namespace

void WorkerPose::Reflect(TypeBuilder<WorkerPose>& t) {
    t.Field("animator", &WorkerPose::animator);
    t.Field("body", &WorkerPose::body);
    t.Field("hand", &WorkerPose::hand);
    t.Field("bobHeight", &WorkerPose::bobHeight);
    t.Field("stepRate", &WorkerPose::stepRate);
    t.Field("swingAngle", &WorkerPose::swingAngle);
    t.Field("digAngle", &WorkerPose::digAngle);
    t.Field("hitPhase", &WorkerPose::hitPhase);
    t.Field("digPhase", &WorkerPose::digPhase);
}
TW_REGISTER_COMPONENT(WorkerPose)

void WorkerPose::Start() {
    if (!animator)
        animator = Ref<Animator>(GetComponent<Animator>());
    if (body)
        bodyRest_ = body->localPosition;
    if (hand)
        handRest_ = hand->localRotation;
    rested_ = true;
}

float WorkerPose::HandPitch(std::string_view state, float phase) const {
    if (state == "axe_swing" || state == "hammer_swing")
        // Raised behind the shoulder between hits and back in the authored pose at the hit:
        // the tool's hit volume rides on the hand and must meet the node where it was placed.
        return -swingAngle * (1 - Wave(phase, hitPhase));
    if (state == "dig")
        return -digAngle * (1 - Wave(phase, digPhase));
    return 0;
}

void WorkerPose::LateUpdate() {
    if (!rested_ || !animator)
        return;
    std::string state;
    float phase = 0;
    const int work = animator->GetLayerIndex("Work");
    if (work >= 0) {
        const AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(work);
        state = info.name;
        phase = info.normalizedTime - std::floor(info.normalizedTime);
    }
    const float pitch = HandPitch(state, phase);
    if (hand)
        hand->SetLocalRotation(handRest_ * Euler(Vec3(pitch, 0, 0)));

    // The animator's speed is the run's share of top speed; half of it already looks like running.
    const float speed = std::clamp(2 * animator->GetFloat("speed"), 0.0f, 1.0f);
    float lift = 0;
    if (speed > 0.05f) {
        stepClock_ += world().deltaTime() * stepRate * speed;
        stepClock_ -= std::floor(stepClock_);
        lift = bobHeight * speed * std::fabs(std::sin(kTau * 0.5f * stepClock_));
    } else {
        stepClock_ = 0;
    }
    // Digging bends the worker over the spade as it bites.
    const float dip = state == "dig" ? -0.15f * Wave(phase, digPhase) : 0.0f;
    if (body)
        body->SetLocalPosition(bodyRest_ + Vec3(0, lift + dip, 0));
}

}  // namespace tw
