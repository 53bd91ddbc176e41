// Ray, sphere and box queries against the physics world.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "platform/physics/PhysicsInternal.h"

namespace tw {

using detail::ColliderProxy;
using detail::FromBt;
using detail::ToBt;

namespace {

// Casts and overlaps never shrink a shape below this, so a zero size still finds contacts.
constexpr float kMinQueryExtent = 1e-4f;

// The test a query puts on what Bullet offers it, applied twice: AcceptObject on whole collision
// objects before the exact shape test, then Accept on the collider that a hit resolves to. The
// collectors hold it by value.
struct QueryFilter {
    uint32_t mask;
    bool triggers;

    // Layer and trigger flag are read live from the object and the collider, not from the copies
    // the proxy was built with, so a change to either counts in the next query without a step. A
    // null proxy, such as a hit that names no collider, is refused.
    bool Accept(const ColliderProxy* p) const {
        if (!p || !p->built)
            return false;
        const int layer = p->gameObject().layer;
        // The range test must come before the shift, since shifting by a negative or too large
        // count is undefined. With kDefaultRaycastLayers bit 2 is clear, so layer 2 gives 0 and is
        // refused, while layer 3 gives 1 and passes.
        if (layer < 0 || layer >= kLayerCount || !((mask >> layer) & 1u))
            return false;
        return triggers || !p->collider->isTrigger;
    }
    // Object level: a body's children are checked one by one when they are hit.
    bool AcceptObject(const btBroadphaseProxy* proxy) const {
        const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o->getUserIndex() == detail::kColliderObject)
            return Accept(static_cast<const ColliderProxy*>(o->getUserPointer()));
        // A body passes whatever the mask says, because the solid colliders in its compound may
        // sit on different layers. Refusing it here would lose children that match. Objects of
        // neither kind are left out.
        return o->getUserIndex() == detail::kBodyObject;
    }
};

QueryFilter MakeFilter(uint32_t mask, QueryTriggers triggers) {
    return {mask, triggers == QueryTriggers::Collide};
}

bool Finite(Vec3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool Finite(Quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// A cast: unit direction and length, or length 0 for a cast that goes nowhere.
struct Cast {
    Vec3 dir{0};
    float length = 0;
};

// Both tests are written negated so that NaN fails them too and gives the empty cast. Direction
// (0, 0, 5) with an infinite distance becomes dir (0, 0, 1) and length 100000, which keeps the end
// point finite for Bullet.
Cast MakeCast(Vec3 direction, float maxDistance) {
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !(maxDistance > 0))
        return {};
    return {direction / len, std::min(maxDistance, kMaxCastDistance)};
}

// Passes `ok` through so callers can test and report in one expression. They leave maxDistance out
// of the check, since infinity is a valid value there and MakeCast deals with NaN.
bool CheckInput(const char* query, bool ok) {
    if (!ok)
        std::fprintf(stderr, "Physics.%s: a position, direction or size is not finite; no hits\n",
                     query);
    return ok;
}

// Orders hits by distance, breaks ties by serial so results don't depend on the order Bullet
// visits objects, then drops repeats. The sort has to come first, as the first hit seen of a
// collider is the one kept: A at 3, B at 2, A at 1 sorts to A1, B2, A3 and ends as A1, B2.
void SortHits(std::vector<RaycastHit>& hits) {
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) {
        if (a.distance != b.distance)
            return a.distance < b.distance;
        return a.collider->serial() < b.collider->serial();
    });
    // One hit per collider: its nearest.
    std::unordered_set<const Collider*> seen;
    std::erase_if(hits, [&](const RaycastHit& h) { return !seen.insert(h.collider).second; });
}

// Gathers ray hits. With `all` it keeps each accepted hit, repeats included, and leaves those to
// SortHits; otherwise `hits` holds at most one entry, the nearest so far.
struct RayCollector : btCollisionWorld::RayResultCallback {
    QueryFilter filter;
    bool all;
    btVector3 from, to;
    float length;
    std::vector<RaycastHit> hits;

    RayCollector(QueryFilter f, bool a, btVector3 fr, btVector3 t, float len)
        : filter(f), all(a), from(fr), to(t), length(len) {}

    // Replaces Bullet's default group and mask test, so the layer pairs set for collisions have no
    // say in what a query finds.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.AcceptObject(proxy);
    }
    // Bullet cuts the rest of the ray at the fraction returned here. A refused hit returns the
    // current limit unchanged, so a collider that is filtered out never hides one behind it.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        // For a compound shape Bullet passes the child's index in m_triangleIndex. A plain shape
        // comes without shape info and gets -1.
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderProxy* p = detail::ResolveCollider(r.m_collisionObject, child);
        if (!filter.Accept(p))
            return m_closestHitFraction;
        // A normal in the object's space needs only the rotation, so the basis is applied without
        // the translation.
        const btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                          : r.m_collisionObject->getWorldTransform().getBasis() *
                                                r.m_hitNormalLocal;
        // The fraction runs from 0 to 1 along from-to, so it becomes world units through the cast
        // length: 0.25 of a length of 20 is distance 5.
        RaycastHit h{p->collider, FromBt(from.lerp(to, r.m_hitFraction)), Normalized(FromBt(n)),
                     r.m_hitFraction * length};
        // The limit stays where it was, so colliders farther along the ray are still reported.
        if (all) {
            hits.push_back(h);
            return m_closestHitFraction;
        }
        // Replacing without comparing distances works because the limit is lowered with each
        // accepted hit, and Bullet then reports only hits nearer than that.
        hits.assign(1, h);
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        return r.m_hitFraction;
    }
};

// The sweep's counterpart of RayCollector. `skip` is a reference, so the list of start overlaps
// must outlive the collector, as it does in Sweep.
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
    QueryFilter filter;
    bool all;
    float length;
    const std::vector<ColliderProxy*>& skip;  // overlapping at the start
    std::vector<RaycastHit> hits;

    SweepCollector(QueryFilter f, bool a, float len, const std::vector<ColliderProxy*>& s)
        : filter(f), all(a), length(len), skip(s) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.AcceptObject(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        ColliderProxy* p = detail::ResolveCollider(r.m_hitCollisionObject, child);
        // Start overlaps are passed over without lowering the limit. Otherwise one of them could
        // end the sweep at its start and hide the first collider really met on the way.
        if (!filter.Accept(p) || std::find(skip.begin(), skip.end(), p) != skip.end())
            return m_closestHitFraction;
        const btVector3 n = normalInWorld ? r.m_hitNormalLocal
                                          : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                                r.m_hitNormalLocal;
        // Despite its name, m_hitPointLocal is in world space for sweeps, so unlike the normal it
        // needs no transform.
        RaycastHit h{p->collider, FromBt(r.m_hitPointLocal), Normalized(FromBt(n)),
                     r.m_hitFraction * length};
        if (all) {
            hits.push_back(h);
            return m_closestHitFraction;
        }
        hits.assign(1, h);
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

// Collects the distinct colliders that touch the probe object `query`. Hits arrive per contact
// point, so one collider can come up several times.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    QueryFilter filter;
    const btCollisionObject* query;
    std::vector<ColliderProxy*> found;

    OverlapCollector(QueryFilter f, const btCollisionObject* q) : filter(f), query(q) {}

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.AcceptObject(proxy);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
        // Bullet also reports points where the shapes are merely close. A positive distance is a
        // gap; 0 (just touching) and below count as overlap.
        if (cp.getDistance() > 0)
            return 0;
        // Bullet may hand over the pair in either order, so the probe is recognised by its address
        // and the other side is taken.
        const btCollisionObjectWrapper* other = w0->getCollisionObject() == query ? w1 : w0;
        ColliderProxy* p = detail::ResolveCollider(other->getCollisionObject(), other->m_index);
        if (filter.Accept(p) && std::find(found.begin(), found.end(), p) == found.end())
            found.push_back(p);
        return 0;
    }
};

}  // namespace

// Colliders that `shape` at `pose` overlaps, in creation order.
static std::vector<ColliderProxy*> Overlaps(Physics::Impl& im, btCollisionShape& shape,
                                            const btTransform& pose, QueryFilter filter) {
    // The probe is never added to the world; contactTest needs just its shape and pose. It doesn't
    // own the shape, which stays the caller's.
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(pose);
    OverlapCollector cb(filter, &probe);
    im.dynamics.contactTest(&probe, cb);
    std::sort(cb.found.begin(), cb.found.end(),
              [](const ColliderProxy* a, const ColliderProxy* b) { return a->serial < b->serial; });
    // `found` is a member of a local, which a plain return would copy, hence the explicit move.
    return std::move(cb.found);
}

// A swept shape: what the sweep meets, past the colliders it overlaps at the start; with `all`
// those come too, at distance 0.
static std::vector<RaycastHit> Sweep(Physics::Impl& im, btConvexShape& shape, Vec3 origin,
                                     Quat orientation, Cast cast, QueryFilter filter, bool all) {
    const btTransform from = ToBt(origin, orientation);
    // Needed with or without `all`: these colliders are kept out of the sweep's hits, and with
    // `all` they are added back below at distance 0.
    const std::vector<ColliderProxy*> start = Overlaps(im, shape, from, filter);
    std::vector<RaycastHit> hits;
    // A cast of length 0 runs no sweep, but with `all` the start overlaps are still returned.
    // Their normal is then zero, as the direction is.
    if (cast.length > 0) {
        const btTransform to = ToBt(origin + cast.dir * cast.length, orientation);
        SweepCollector cb(filter, all, cast.length, start);
        im.dynamics.convexSweepTest(&shape, from, to, cb, 0);
        hits = std::move(cb.hits);
    }
    if (all) {
        // Bullet's sweep misses what already overlaps the start; they count as hits at 0.
        for (ColliderProxy* p : start)
            hits.push_back({p->collider, Vec3(0), -cast.dir, 0});
        // Moves the start overlaps, appended last, ahead of the farther hits. Without `all` there
        // is at most one hit and nothing to sort.
        SortHits(hits);
    }
    return hits;
}

// Rejects bad input and empty casts before Flush, so those calls build nothing. Flush must precede
// the ray test, or colliders enabled since the last step would be missed.
std::optional<RaycastHit> Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance,
                                           uint32_t layerMask, QueryTriggers triggers) {
    if (!CheckInput("Raycast", Finite(origin) && Finite(direction)))
        return std::nullopt;
    const Cast cast = MakeCast(direction, maxDistance);
    if (cast.length <= 0)
        return std::nullopt;
    impl_->Flush();
    const btVector3 from = ToBt(origin), to = ToBt(origin + cast.dir * cast.length);
    RayCollector cb(MakeFilter(layerMask, triggers), false, from, to, cast.length);
    impl_->dynamics.rayTest(from, to, cb);
    if (cb.hits.empty())
        return std::nullopt;
    return cb.hits.front();
}

std::vector<RaycastHit> Physics::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                            uint32_t layerMask, QueryTriggers triggers) {
    if (!CheckInput("RaycastAll", Finite(origin) && Finite(direction)))
        return {};
    const Cast cast = MakeCast(direction, maxDistance);
    if (cast.length <= 0)
        return {};
    impl_->Flush();
    const btVector3 from = ToBt(origin), to = ToBt(origin + cast.dir * cast.length);
    RayCollector cb(MakeFilter(layerMask, triggers), true, from, to, cast.length);
    impl_->dynamics.rayTest(from, to, cb);
    // Bullet reports hits in no useful order and possibly several per collider; this step makes
    // the list sorted and unique.
    SortHits(cb.hits);
    return std::move(cb.hits);
}

std::optional<RaycastHit> Physics::SphereCast(Vec3 origin, float radius, Vec3 direction,
                                              float maxDistance, uint32_t layerMask,
                                              QueryTriggers triggers) {
    if (!CheckInput("SphereCast", Finite(origin) && Finite(direction) && std::isfinite(radius)))
        return std::nullopt;
    const Cast cast = MakeCast(direction, maxDistance);
    if (cast.length <= 0)
        return std::nullopt;
    impl_->Flush();
    // The sign of the radius is ignored and tiny values are raised: -0.5 acts as 0.5, and 0 as
    // 0.0001.
    btSphereShape sphere(std::max(std::abs(radius), kMinQueryExtent));
    auto hits =
        Sweep(*impl_, sphere, origin, Identity(), cast, MakeFilter(layerMask, triggers), false);
    if (hits.empty())
        return std::nullopt;
    return hits.front();
}

// Unlike SphereCast it doesn't return early on an empty cast, so a zero direction or distance
// still yields the colliders overlapped at the origin.
std::vector<RaycastHit> Physics::SphereCastAll(Vec3 origin, float radius, Vec3 direction,
                                               float maxDistance, uint32_t layerMask,
                                               QueryTriggers triggers) {
    if (!CheckInput("SphereCastAll", Finite(origin) && Finite(direction) && std::isfinite(radius)))
        return {};
    impl_->Flush();
    btSphereShape sphere(std::max(std::abs(radius), kMinQueryExtent));
    return Sweep(*impl_, sphere, origin, Identity(), MakeCast(direction, maxDistance),
                 MakeFilter(layerMask, triggers), true);
}

std::vector<RaycastHit> Physics::BoxCastAll(Vec3 center, Vec3 halfExtents, Vec3 direction,
                                            Quat orientation, float maxDistance, uint32_t layerMask,
                                            QueryTriggers triggers) {
    if (!CheckInput("BoxCastAll", Finite(center) && Finite(direction) && Finite(halfExtents) &&
                                      Finite(orientation)))
        return {};
    impl_->Flush();
    auto box = detail::MakeBox(halfExtents);
    // The orientation may come in at any length, but a rotation needs a unit quaternion, so it is
    // normalized before it reaches Bullet.
    return Sweep(*impl_, *box, center, glm::normalize(orientation),
                 MakeCast(direction, maxDistance), MakeFilter(layerMask, triggers), true);
}

std::vector<Collider*> Physics::OverlapSphere(Vec3 position, float radius, uint32_t layerMask,
                                              QueryTriggers triggers) {
    if (!CheckInput("OverlapSphere", Finite(position) && std::isfinite(radius)))
        return {};
    impl_->Flush();
    btSphereShape sphere(std::max(std::abs(radius), kMinQueryExtent));
    std::vector<Collider*> out;
    for (ColliderProxy* p :
         Overlaps(*impl_, sphere, ToBt(position, Identity()), MakeFilter(layerMask, triggers)))
        out.push_back(p->collider);
    return out;
}

std::vector<Collider*> Physics::OverlapBox(Vec3 center, Vec3 halfExtents, Quat orientation,
                                           uint32_t layerMask, QueryTriggers triggers) {
    if (!CheckInput("OverlapBox", Finite(center) && Finite(halfExtents) && Finite(orientation)))
        return {};
    impl_->Flush();
    auto box = detail::MakeBox(halfExtents);
    std::vector<Collider*> out;
    for (ColliderProxy* p : Overlaps(*impl_, *box, ToBt(center, glm::normalize(orientation)),
                                     MakeFilter(layerMask, triggers)))
        out.push_back(p->collider);
    return out;
}

// Builds the whole overlap list and tests it for emptiness, so it costs as much as OverlapSphere.
// Non-finite input gives false, and the message then names OverlapSphere.
bool Physics::CheckSphere(Vec3 position, float radius, uint32_t layerMask, QueryTriggers triggers) {
    return !OverlapSphere(position, radius, layerMask, triggers).empty();
}

}  // namespace tw
