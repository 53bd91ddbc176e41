// One frame's drawing work, gathered from the world without touching the GPU: every active
// mesh renderer grouped by model and colour (one instanced draw per group), and the ribbons
// of the trails. The Renderer uploads it; tests and benchmarks read it headless.
#pragma once

#include <cstdint>
#include <optional>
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
    /// Instances that cast shadows come first, those that moved lately before those that
    /// hold still; the shadow pass draws only casters.
    std::vector<DrawInstance> instances;
    size_t shadowCasters = 0;
    /// The first of the casters: they moved within the last kStillFrames frames, so the
    /// cached map of still casters leaves them out and the shadow pass draws them each frame.
    size_t movingCasters = 0;
};

/// The casters of one model that the cached shadow map holds (colour plays no part).
struct CasterBatch {
    int model = -1;
    std::vector<DrawInstance> instances;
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
    /// Frames a caster must keep its pose and shape before it joins the cached shadow map:
    /// a tree shaken by a hit or an item set down settles first, and something that moves
    /// every frame (the worker, a car) never joins.
    static constexpr uint32_t kStillFrames = 45;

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

    /// The light volume of the cached shadow map (light view and projection). A caster that
    /// joins or leaves the still ones outside it does not make the map stale. Unset
    /// (all zeros), every such change does.
    Mat4 shadowVolume{0};
    /// True when, since the last call, a caster inside the shadow volume joined the still
    /// ones, or a still one moved, changed shape, stopped casting or went away: the cached
    /// map no longer shows them as they are. Clears the flag.
    bool TakeStillCastersChanged();
    /// The still casters inside `lightViewProjection`, by model, for redrawing the cached
    /// map. Walks every renderer: call only when the map is stale. Lifetime: until the next
    /// call.
    std::span<const CasterBatch> StillCasters(World& world, const Mat4& lightViewProjection);

private:
    struct Pending {
        uint64_t key = 0;
        std::vector<DrawInstance> moving;
        std::vector<DrawInstance> still;
        std::vector<DrawInstance> others;
    };
    // Follows one caster's pose; true when it is still (in the cached map) after this frame.
    bool TrackCaster(class ModelRenderer& r, const Mat4& model, float blend);
    void NoteStillChange(const class ModelRenderer& r, const Mat4& model);
    std::vector<DrawBatch> batches_;  // the first batchCount_ are this frame's
    size_t batchCount_ = 0;
    std::vector<Pending> pending_;
    std::vector<size_t> order_;                   // pending slots in batch order
    std::unordered_map<uint64_t, size_t> index_;  // (model, colour) -> batch
    std::vector<TrailStrip> trails_;
    uint64_t triangles_ = 0;
    size_t instances_ = 0;
    size_t culled_ = 0;
    bool stillChanged_ = true;
    std::optional<Frustum> volume_;
    std::vector<CasterBatch> stillBatches_;
    std::vector<size_t> stillSlot_;  // model -> slot in stillBatches_ + 1, 0 for none
};

struct MeshData;
/// A sphere around a model placed by the model matrix `m` (a blend shape stays inside it).
void ModelSphere(const MeshData& mesh, const Mat4& m, Vec3& centre, float& radius);

/// Colour as 8-bit RGBA, the key that tells materials apart.
uint32_t ColorKey(Color c);

}  // namespace tw
