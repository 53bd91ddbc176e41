#include "platform/gfx/DrawList.h"

#include <algorithm>
#include <optional>

#include "platform/core/World.h"
#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/MeshRenderer.h"
#include "platform/gfx/RendererSet.h"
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

// The view's six planes (inward normals), from the combined projection and view matrix.
struct Frustum {
    Vec4 planes[6];

    explicit Frustum(const Mat4& m) {
        const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
        const Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
        const Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
        const Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
        const Vec4 raw[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
        for (int i = 0; i < 6; ++i)
            planes[i] = raw[i] / glm::length(Vec3(raw[i]));
    }

    bool SphereOutside(Vec3 c, float r) const {
        for (const Vec4& p : planes)
            if (glm::dot(Vec3(p), c) + p.w < -r)
                return true;
        return false;
    }
};

// Shadows of things just outside the view still fall into it; this much room keeps them.
constexpr float kCullMargin = 6.0f;

}  // namespace

void DrawList::Build(World& world, const ViewPose& view, float aspect) {
    const MeshLibrary& lib = MeshLibrary::Instance();
    for (auto& p : pending_) {
        p.casters.clear();
        p.others.clear();
    }
    batchCount_ = 0;
    trails_.clear();
    triangles_ = 0;
    instances_ = 0;
    culled_ = 0;
    std::optional<Frustum> frustum;
    if (aspect > 0)
        frustum.emplace(ProjectionMatrix(view, aspect) * ViewMatrix(view));
    RendererSet& set = world.System<RendererSet>();

    // Batches keep the order in which their first renderer was met; the key map and the
    // pending vectors survive between frames so a steady scene allocates nothing.
    std::vector<size_t>& order = order_;
    order.clear();
    for (ModelRenderer* r : set.models()) {
        if (r->model.index() < 0)
            continue;
        const Mat4 m = r->gameObject().localToWorld();
        if (frustum) {
            const MeshData& mesh = lib.Get(r->model.index());
            const Vec3 centre = Vec3(m * Vec4((mesh.boundsMin + mesh.boundsMax) * 0.5f, 1));
            const float scale = std::max(
                {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))});
            const float radius = glm::length(mesh.boundsMax - mesh.boundsMin) * 0.5f * scale;
            if (frustum->SphereOutside(centre, radius + kCullMargin)) {
                ++culled_;
                continue;
            }
        }
        const uint32_t ck = ColorKey(r->color);
        const uint64_t key = static_cast<uint64_t>(r->model.index()) << 32 | ck;
        auto [it, fresh] = index_.try_emplace(key, pending_.size());
        if (fresh)
            pending_.push_back({key, {}, {}});
        Pending& p = pending_[it->second];
        if (p.casters.empty() && p.others.empty())
            order.push_back(it->second);
        DrawInstance inst{m, Vec4(r->drawnBlendWeight() / 100, 0, 0, 0)};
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
    for (TrailRenderer* t : set.trails())
        GatherTrail(*t, view, now, trails_);
    for (auto& s : trails_)
        triangles_ += s.vertices.size() - 2;
}

}  // namespace tw
