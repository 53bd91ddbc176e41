#include "platform/camera/CameraBrain.h"

#include "platform/camera/Camera.h"
#include "platform/camera/CameraSystem.h"
#include "platform/core/World.h"
#include "platform/tween/Ease.h"

namespace tw {

namespace {
// Summed frame times drift (120 x 1/60 != 2 exactly); a blend this close to its end is done.
constexpr float kTimeEpsilon = 1e-5f;
}  // namespace

void CameraBrain::UpdateView(VirtualCamera* best, float dt) {
    if (blending_)
        blendElapsed_ += dt;
    if (best != active_.get()) {
        // Last frame showed a camera (or a blend): this switch blends away from that view.
        const bool outgoing = blending_ || showingCamera_;
        from_.reset();
        if (blending_) {
            fromPose_ = shown_;
        } else if (VirtualCamera* old = active_.get()) {
            from_ = Ref<VirtualCamera>(old);
            fromPose_ = old->State();
        } else {
            fromPose_ = shown_;  // the old camera has been removed: its last view
        }
        active_ = Ref<VirtualCamera>(best);
        blending_ = best && outgoing && blendDuration > 0;
        blendElapsed_ = 0;
    }
    VirtualCamera* target = active_.get();
    showingCamera_ = target != nullptr;
    if (!target) {
        blending_ = false;
        weight_ = 1;
        return;
    }
    if (blending_ && blendElapsed_ >= blendDuration - kTimeEpsilon) {
        blending_ = false;
        from_.reset();
    }
    if (!blending_) {
        weight_ = 1;
        Show(target->State());
        return;
    }
    // The outgoing camera keeps moving (a follow camera) while it exists.
    if (VirtualCamera* old = from_.get())
        fromPose_ = old->State();
    weight_ = SmoothStep01(blendElapsed_ / blendDuration);
    Show(CameraPose::Blend(fromPose_, target->State(), weight_));
}

void CameraBrain::Show(const CameraPose& pose) {
    shown_ = pose;
    gameObject().SetPosition(pose.position);
    gameObject().SetRotation(pose.rotation);
    if (auto* camera = GetComponent<Camera>())
        camera->fieldOfView = pose.fieldOfView;
}

void CameraBrain::OnEnable() {
    world().System<CameraSystem>().Add(*this);
}

void CameraBrain::OnDisable() {
    world().System<CameraSystem>().Remove(*this);
}

void CameraBrain::Reflect(TypeBuilder<CameraBrain>& t) {
    t.Field("blendDuration", &CameraBrain::blendDuration);
}
TW_REGISTER_COMPONENT(CameraBrain)

}  // namespace tw
