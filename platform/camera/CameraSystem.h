// The world's cameras: the live virtual cameras and the brains. In the LateUpdate hook it
// moves the following cameras, then lets every brain show the best live camera.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/camera/CameraBrain.h"
#include "platform/camera/VirtualCamera.h"
#include "platform/core/World.h"

namespace tw {

class CameraSystem : public WorldSystem {
public:
    explicit CameraSystem(World&) {}

    /// The live virtual camera of highest priority, the most recently activated or
    /// re-prioritised among equals; null when none is live.
    VirtualCamera* Best() const;
    /// Live virtual cameras in the order they became live.
    std::vector<VirtualCamera*> LiveCameras() const;
    /// A fresh rank for a camera's activation or priority change.
    uint64_t NextActivationOrder() { return ++activationCounter_; }

    // Called by the components as they become live or stop being live.
    void Add(VirtualCamera& camera);
    void Remove(VirtualCamera& camera);
    void Add(CameraBrain& brain);
    void Remove(CameraBrain& brain);

    void LateUpdate(float dt) override;

private:
    std::vector<Ref<VirtualCamera>> cameras_;
    std::vector<Ref<CameraBrain>> brains_;
    uint64_t activationCounter_ = 0;
};

}  // namespace tw
