// The camera brain, on the main camera object: each frame, after LateUpdate, it shows the
// best live virtual camera by writing that view to its own transform and to the Camera next
// to it. A change of best camera blends from the old view to the new one over
// `blendDuration` seconds of game time with a smoothstep curve. From the first frame of a
// blend the active camera is the new one while the old view still shows; a switch during a
// blend starts from the view blended so far. The first camera it ever shows, and a camera
// that comes live when none was, is cut to without a blend.
#pragma once

#include "platform/camera/CameraPose.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class CameraBrain : public Component {
public:
    /// Seconds a switch between virtual cameras takes.
    float blendDuration = 2;

    /// The virtual camera being shown or blended to; null when none is live.
    VirtualCamera* ActiveVirtualCamera() const { return active_.get(); }
    bool IsBlending() const { return blending_; }
    /// Weight of the active camera in the view shown, 0..1 (1 when not blending).
    float blendWeight() const { return weight_; }
    /// The view written this frame.
    const CameraPose& shownPose() const { return shown_; }

    /// Picks the camera to show and writes the view; called once a frame by the camera
    /// system, in the LateUpdate hook.
    void UpdateView(VirtualCamera* best, float dt);

    static void Reflect(TypeBuilder<CameraBrain>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Show(const CameraPose& pose);

    Ref<VirtualCamera> active_;
    bool blending_ = false;
    float blendElapsed_ = 0;
    float weight_ = 1;
    Ref<VirtualCamera> from_;  // the outgoing camera, followed live while it exists
    CameraPose fromPose_;      // its last view, or the blended view a switch started from
    CameraPose shown_;
    bool showingCamera_ = false;  // a camera was shown last frame
};

}  // namespace tw
