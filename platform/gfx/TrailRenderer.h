// A ribbon left behind a moving object (a swung tool): while `emitting`, the object's
// world position is recorded each frame; each point fades out `time` seconds after it
// was laid. Recording runs headless too, so a test can read the points.
#pragma once

#include <cstdint>

#include <deque>

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class RendererSet;

class TrailRenderer : public Component {
public:
    struct Point {
        Vec3 position;
        /// World::time() when the point was laid, seconds.
        double time;
    };

    /// New points are laid while true; setting it false lets the trail fade out.
    bool emitting = true;
    /// Seconds a point lives.
    float time = 0.3f;
    /// Ribbon width at its head in world units; it narrows to 0 at the tail.
    float width = 0.25f;
    Color color{1, 1, 1, 0.8f};
    /// A new point is laid only this far (world units) from the last one.
    float minVertexDistance = 0.05f;

    /// Removes every point at once.
    void Clear() { points_.clear(); }
    /// Points oldest first. Lifetime: valid until this component's next LateUpdate.
    const std::deque<Point>& points() const { return points_; }

    static void Reflect(TypeBuilder<TrailRenderer>& t);

protected:
    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RendererSet;
    std::deque<Point> points_;
    size_t drawSlot_ = SIZE_MAX;  // place in the world's RendererSet
};

}  // namespace tw
