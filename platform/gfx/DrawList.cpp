#include "platform/gfx/DrawList.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/TrailRenderer.h"

namespace tw {

uint32_t ColorKey(Color c) {
    auto ch = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    return ch(c.r) << 24 | ch(c.g) << 16 | ch(c.b) << 8 | ch(c.a);
}

namespace {

void GatherTrail(const TrailRenderer& trail, const ViewPose& view, double now,
                 std::vector<TrailStrip>& out) {
    const auto& pts = trail.points();
    if (pts.size() < 2)
        return;
    TrailStrip strip;
    strip.vertices.reserve(pts.size() * 2);
    for (size_t i = 0; i < pts.size(); ++i) {
        const Vec3 p = pts[i].position;
        const Vec3 along = i + 1 < pts.size() ? pts[i + 1].position - p : p - pts[i - 1].position;
        // Across the path and facing the camera.
        Vec3 side = glm::cross(along, p - view.position);
        const float len = glm::length(side);
        side = len > 1e-6f ? side / len : Vec3(1, 0, 0);
        const float life =
            trail.time > 0 ? Clamp01(1 - static_cast<float>(now - pts[i].time) / trail.time) : 0;
        const float half = trail.width * 0.5f * life;
        const Vec4 c(trail.color.r, trail.color.g, trail.color.b, trail.color.a * life);
        strip.vertices.push_back({p - side * half, c});
        strip.vertices.push_back({p + side * half, c});
    }
    out.push_back(std::move(strip));
}

}  // namespace

void DrawList::Build(World& world, const ViewPose& view) {
    const MeshLibrary& lib = MeshLibrary::Instance();
    for (auto& p : pending_) {
        p.casters.clear();
        p.others.clear();
    }
    batchCount_ = 0;
    trails_.clear();
    triangles_ = 0;
    instances_ = 0;

    // Batches keep the order in which their first renderer was met; the key map and the
    // pending vectors survive between frames so a steady scene allocates nothing.
    std::vector<size_t>& order = order_;
    order.clear();
    for (ModelRenderer* r : world.FindObjectsOfType<ModelRenderer>()) {
        if (!r->enabled() || r->model.index() < 0)
            continue;
        const uint32_t ck = ColorKey(r->color);
        const uint64_t key = static_cast<uint64_t>(r->model.index()) << 32 | ck;
        auto [it, fresh] = index_.try_emplace(key, pending_.size());
        if (fresh)
            pending_.push_back({key, {}, {}});
        Pending& p = pending_[it->second];
        if (p.casters.empty() && p.others.empty())
            order.push_back(it->second);
        DrawInstance inst{r->gameObject().localToWorld(),
                          Vec4(r->drawnBlendWeight() / 100, 0, 0, 0)};
        (r->castShadows ? p.casters : p.others).push_back(inst);
        triangles_ += lib.Get(r->model.index()).triangleCount();
        ++instances_;
    }
    if (batches_.size() < order.size())
        batches_.resize(order.size());
    for (size_t slot : order) {
        Pending& p = pending_[slot];
        DrawBatch& b = batches_[batchCount_++];
        b.model = static_cast<int>(p.key >> 32);
        const auto ck = static_cast<uint32_t>(p.key);
        b.color = Color((ck >> 24 & 255) / 255.0f, (ck >> 16 & 255) / 255.0f,
                        (ck >> 8 & 255) / 255.0f, (ck & 255) / 255.0f);
        b.shadowCasters = p.casters.size();
        b.instances.assign(p.casters.begin(), p.casters.end());
        b.instances.insert(b.instances.end(), p.others.begin(), p.others.end());
    }

    const double now = world.time();
    for (TrailRenderer* t : world.FindObjectsOfType<TrailRenderer>())
        if (t->enabled())
            GatherTrail(*t, view, now, trails_);
    for (auto& s : trails_)
        triangles_ += s.vertices.size() - 2;
}

}  // namespace tw
