// One frame's drawing work, gathered from the world without touching the GPU: every active
// mesh renderer grouped by model and colour (one instanced draw per group), and the ribbons
// of the trails. The Renderer uploads it; tests and benchmarks read it headless.
#pragma once

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "platform/core/Math.h"
#include "platform/gfx/View.h"

namespace tw {

class World;

/// Per-instance data as the GPU reads it: the model matrix, then blend shape 0's weight as
/// a fraction (0..1) and padding to 16-byte rows.
struct DrawInstance {
    Mat4 model;
    Vec4 extra;  // x: blend weight / 100
};
static_assert(sizeof(DrawInstance) == 80);

struct DrawBatch {
    int model = -1;  // MeshLibrary index
    Color color{1};
    /// Instances that cast shadows come first; the shadow pass draws only those.
    std::vector<DrawInstance> instances;
    size_t shadowCasters = 0;
};

struct TrailVertex {
    Vec3 position;
    Vec4 color;
};

struct TrailStrip {
    /// A triangle strip, two vertices per trail point.
    std::vector<TrailVertex> vertices;
};

class DrawList {
public:
    /// Gathers the world's active renderers. `view` turns trail ribbons towards the camera.
    /// With an `aspect` (screen width / height), models wholly outside the view are left
    /// out; without one everything is gathered.
    void Build(World& world, const ViewPose& view, float aspect = 0);

    /// Lifetime: valid until the next Build.
    std::span<const DrawBatch> batches() const { return {batches_.data(), batchCount_}; }
    const std::vector<TrailStrip>& trails() const { return trails_; }
    /// Triangles of all batches (instances x model triangles) and trails.
    uint64_t triangleCount() const { return triangles_; }
    size_t instanceCount() const { return instances_; }
    /// Renderers left out by the view test of the last Build.
    size_t culledCount() const { return culled_; }
    /// Draw calls the renderer issues for the main pass: one per batch, one per trail.
    size_t drawCallCount() const { return batchCount_ + trails_.size(); }

private:
    struct Pending {
        uint64_t key = 0;
        std::vector<DrawInstance> casters;
        std::vector<DrawInstance> others;
    };
    std::vector<DrawBatch> batches_;  // the first batchCount_ are this frame's
    size_t batchCount_ = 0;
    std::vector<Pending> pending_;
    std::vector<size_t> order_;                   // pending slots in batch order
    std::unordered_map<uint64_t, size_t> index_;  // (model, colour) -> batch
    std::vector<TrailStrip> trails_;
    uint64_t triangles_ = 0;
    size_t instances_ = 0;
    size_t culled_ = 0;
};

/// Colour as 8-bit RGBA, the key that tells materials apart.
uint32_t ColorKey(Color c);

}  // namespace tw
