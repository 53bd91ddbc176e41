/*
 * Turns the world's model and trail renderers into instanced batches and camera-facing strips for
 * one frame. Along the way it follows each shadow caster to tell moving ones from those that have
 * stood still, so that a cached shadow map of the still ones is redrawn only when needed. Build
 * must run first: it records the poses and still flags that StillCasters reads and raises the
 * change flag that TakeStillCastersChanged hands over.
 */
#include "platform/gfx/DrawList.h"

#include <algorithm>
#include <optional>

#include "platform/core/World.h"
#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/RendererSet.h"
#include "platform/gfx/TrailRenderer.h"

namespace tw {

// Packs the colour as 8-bit channels with red in the top byte. Values are clamped, then rounded:
// 0.5 becomes 127.5 + 0.5 = 128. Colours that round alike share a batch.
uint32_t ColorKey(Color c) {
    auto ch = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    return ch(c.r) << 24 | ch(c.g) << 16 | ch(c.b) << 8 | ch(c.a);
}

namespace {

// Builds a strip with two vertices per path point, narrowing and fading with the point's age.
// Fewer than two points give no direction, so no strip is made.
void GatherTrail(const TrailRenderer& trail, const ViewPose& view, double now,
                 std::vector<TrailStrip>& out) {
    const auto& pts = trail.points();
    if (pts.size() < 2)
        return;
    TrailStrip strip;
    strip.vertices.reserve(pts.size() * 2);
    for (size_t i = 0; i < pts.size(); ++i) {
        const Vec3 p = pts[i].position;
        // The last point has no successor and reuses the direction of the segment leading to it.
        const Vec3 along = i + 1 < pts.size() ? pts[i + 1].position - p : p - pts[i - 1].position;
        // Across the path and facing the camera.
        Vec3 side = glm::cross(along, p - view.position);
        const float len = glm::length(side);
        // The cross product vanishes when points coincide or the path runs straight at the camera;
        // a fixed axis avoids dividing by zero.
        side = len > 1e-6f ? side / len : Vec3(1, 0, 0);
        // Falls from 1 to 0 over the trail's time: with a time of 0.5 s, a point 0.2 s old has
        // 0.6, so a width of 0.4 gives a half width of 0.12.
        const float life =
            trail.time > 0 ? Clamp01(1 - static_cast<float>(now - pts[i].time) / trail.time) : 0;
        const float half = trail.width * 0.5f * life;
        const Vec4 c(trail.color.r, trail.color.g, trail.color.b, trail.color.a * life);
        strip.vertices.push_back({p - side * half, c});
        strip.vertices.push_back({p + side * half, c});
    }
    out.push_back(std::move(strip));
}

// Shadows of things just outside the view still fall into it; this much room keeps them.
constexpr float kCullMargin = 6.0f;

}  // namespace

// Bounding sphere in world space from the mesh's box. The longest matrix column is the scale used,
// so uneven scaling does not shrink the sphere below the stretched axis.
void ModelSphere(const MeshData& mesh, const Mat4& m, Vec3& centre, float& radius) {
    centre = Vec3(m * Vec4((mesh.boundsMin + mesh.boundsMax) * 0.5f, 1));
    const float scale =
        std::max({glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
    radius = glm::length(mesh.boundsMax - mesh.boundsMin) * 0.5f * scale;
}

void DrawList::Build(World& world, const ViewPose& view, float aspect) {
    const MeshLibrary& lib = MeshLibrary::Instance();
    // Only the contents are cleared. The slots must stay where they are, because the key map
    // stores their positions.
    for (auto& p : pending_) {
        p.moving.clear();
        p.still.clear();
        p.others.clear();
    }
    batchCount_ = 0;
    trails_.clear();
    triangles_ = 0;
    instances_ = 0;
    culled_ = 0;
    std::optional<Frustum> frustum;
    // Without a positive aspect there is no frustum, and no model is culled.
    if (aspect > 0)
        frustum.emplace(ProjectionMatrix(view, aspect) * ViewMatrix(view));
    RendererSet& set = world.System<RendererSet>();
    if (set.stillCasterLeft) {
        stillChanged_ = true;
        set.stillCasterLeft = false;
    }
    volume_.reset();
    // A zero matrix means no shadow volume is set; then a change to any still caster counts,
    // wherever it is.
    if (shadowVolume != Mat4(0))
        volume_.emplace(shadowVolume);

    // Batches keep the order in which their first renderer was met; the key map and the
    // pending vectors survive between frames so a steady scene allocates nothing.
    std::vector<size_t>& order = order_;
    order.clear();
    for (ModelRenderer* r : set.models()) {
        if (r->model.index() < 0)
            continue;
        const Mat4 m = r->gameObject().localToWorld();
        const float blend = r->drawnBlendWeight() / 100;
        // Every caster is followed, in view or not, so one that moves out of sight is known
        // to have left the cached map.
        const bool still = TrackCaster(*r, m, blend);
        if (frustum) {
            Vec3 centre;
            float radius = 0;
            ModelSphere(lib.Get(r->model.index()), m, centre, radius);
            if (frustum->SphereOutside(centre, radius + kCullMargin)) {
                ++culled_;
                continue;
            }
        }
        const uint32_t ck = ColorKey(r->color);
        // Model index in the upper 32 bits, colour in the lower, so renderers sharing both land in
        // one batch.
        const uint64_t key = static_cast<uint64_t>(r->model.index()) << 32 | ck;
        // The new key gets the index that the push below fills, which keeps map and vector in
        // step.
        auto [it, fresh] = index_.try_emplace(key, pending_.size());
        if (fresh)
            pending_.push_back({key, {}, {}, {}});
        Pending& p = pending_[it->second];
        // All three lists empty means this is the slot's first instance this frame, so it joins
        // the draw order exactly once. Slots left empty are not drawn.
        if (p.moving.empty() && p.still.empty() && p.others.empty())
            order.push_back(it->second);
        const DrawInstance inst{m, Vec4(blend, 0, 0, 0)};
        (!r->castShadows ? p.others : still ? p.still : p.moving).push_back(inst);
        triangles_ += lib.Get(r->model.index()).triangleCount();
        ++instances_;
    }
    // The batch vector only grows, keeping its instance storage; batchCount_ says how many entries
    // belong to this frame.
    if (batches_.size() < order.size())
        batches_.resize(order.size());
    for (size_t slot : order) {
        Pending& p = pending_[slot];
        DrawBatch& b = batches_[batchCount_++];
        b.model = static_cast<int>(p.key >> 32);
        const auto ck = static_cast<uint32_t>(p.key);
        // The colour comes back from the key, so a batch has one rounded colour whichever renderer
        // came first.
        b.color = Color((ck >> 24 & 255) / 255.0f, (ck >> 16 & 255) / 255.0f,
                        (ck >> 8 & 255) / 255.0f, (ck & 255) / 255.0f);
        // The counts mark prefixes of the instance list, so the order of the inserts below
        // matters: 2 moving, 3 still and 1 other give movingCasters 2, shadowCasters 5 and 6
        // instances.
        b.movingCasters = p.moving.size();
        b.shadowCasters = p.moving.size() + p.still.size();
        b.instances.assign(p.moving.begin(), p.moving.end());
        b.instances.insert(b.instances.end(), p.still.begin(), p.still.end());
        b.instances.insert(b.instances.end(), p.others.begin(), p.others.end());
    }

    const double now = world.time();
    for (TrailRenderer* t : set.trails())
        GatherTrail(*t, view, now, trails_);
    // A strip of n vertices has n - 2 triangles; every strip has at least 4 vertices, so the
    // subtraction cannot wrap.
    for (auto& s : trails_)
        triangles_ += s.vertices.size() - 2;
}

// Returns whether the renderer counts as a still caster this frame. Any change of pose, blend or
// model restarts the count, and it becomes still on the kStillFrames-th unchanged frame in a row.
bool DrawList::TrackCaster(ModelRenderer& r, const Mat4& m, float blend) {
    if (!r.castShadows) {
        // A still caster that stops casting has to vanish from the cached map. Resetting the model
        // to -1 makes it start over as changed if it casts again.
        if (r.still_)
            NoteStillChange(r, r.shadowPose_);
        r.still_ = false;
        r.stillFrames_ = 0;
        r.shadowModel_ = -1;
        return false;
    }
    const int model = r.model.index();
    if (m != r.shadowPose_ || blend != r.shadowBlend_ || model != r.shadowModel_) {
        // It was drawn into the cached map where it stood.
        if (r.still_ && r.shadowModel_ >= 0)
            NoteStillChange(r, r.shadowPose_);
        // Overwritten only after the old pose was reported, since that is the place the cached map
        // has to be redrawn for.
        r.shadowPose_ = m;
        r.shadowBlend_ = blend;
        r.shadowModel_ = model;
        r.stillFrames_ = 0;
        r.still_ = false;
        return false;
    }
    // The counter stops once the caster is still, so its arrival is reported once.
    if (!r.still_ && ++r.stillFrames_ >= kStillFrames) {
        r.still_ = true;
        NoteStillChange(r, m);
    }
    return r.still_;
}

// Raises the change flag unless the caster's sphere at pose `m` lies outside the shadow volume. It
// measures with r.shadowModel_, so callers report a departure before replacing that field.
void DrawList::NoteStillChange(const ModelRenderer& r, const Mat4& m) {
    if (stillChanged_)
        return;
    if (volume_ && r.shadowModel_ >= 0) {
        Vec3 centre;
        float radius = 0;
        ModelSphere(MeshLibrary::Instance().Get(r.shadowModel_), m, centre, radius);
        if (volume_->SphereOutside(centre, radius))
            return;
    }
    stillChanged_ = true;
}

// Reading clears the flag, so one change is reported to one caller; until taken, it survives
// across builds.
bool DrawList::TakeStillCastersChanged() {
    const bool changed = stillChanged_;
    stillChanged_ = false;
    return changed;
}

// Groups the still casters inside the light's view by model, ignoring colour. The span points into
// a member vector and holds only until the next call.
std::span<const CasterBatch> DrawList::StillCasters(World& world, const Mat4& lightViewProjection) {
    const MeshLibrary& lib = MeshLibrary::Instance();
    const Frustum light(lightViewProjection);
    for (CasterBatch& b : stillBatches_)
        b.instances.clear();
    // One entry per model, holding its batch number plus one; 0 means no batch yet. The first
    // model met gets 1 and uses batch 0.
    stillSlot_.assign(lib.size(), 0);
    size_t used = 0;
    for (const ModelRenderer* r : world.System<RendererSet>().models()) {
        if (!r->still_)
            continue;
        Vec3 centre;
        float radius = 0;
        // Uses the pose and model recorded by tracking, not the renderer's current ones, so the
        // map matches what later departures are compared with.
        ModelSphere(lib.Get(r->shadowModel_), r->shadowPose_, centre, radius);
        if (light.SphereOutside(centre, radius))
            continue;
        size_t& slot = stillSlot_[static_cast<size_t>(r->shadowModel_)];
        if (slot == 0) {
            if (stillBatches_.size() <= used)
                stillBatches_.emplace_back();
            stillBatches_[used].model = r->shadowModel_;
            slot = ++used;
        }
        stillBatches_[slot - 1].instances.push_back(
            {r->shadowPose_, Vec4(r->shadowBlend_, 0, 0, 0)});
    }
    return {stillBatches_.data(), used};
}

}  // namespace tw
