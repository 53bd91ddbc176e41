/*
 * Keeps a Bullet world in line with the scene's colliders and bodies, steps it, and tells
 * components about contacts. New or changed colliders and bodies are queued or flagged, and Flush
 * turns them into Bullet objects. A step runs Sync, one Bullet tick, WriteBack and SendNotices, in
 * that order. PreTick and PostTick run inside the tick; PostTick fills `gathered`, which
 * SendNotices compares with `pairs`, the list of the step before. A solid collider under a body is
 * a child of that body's compound, a trigger under a body is a separate object that rides it, and
 * a collider without a body is static.
 */
#include "platform/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/physics/PhysicsInternal.h"

namespace tw {

using detail::BodyProxy;
using detail::ColliderProxy;
using detail::FromBt;
using detail::PairKey;
using detail::PairState;
using detail::ToBt;

// --- Shapes and lookups ------------------------------------------------------------------

namespace detail {

namespace {
// btBoxShape rounds its corners by its margin; thin walls and sensors need it small. GJK
// (boxes against capsules, box sweeps) still needs some margin to stay robust.
constexpr btScalar kBoxMargin = 0.001f;
// Shapes never shrink below this, so a zero size stays a valid (tiny) shape.
constexpr float kMinExtent = 1e-4f;

// Differs from std::max in taking absolute values first, so the sign of a scale cannot pick the
// smaller axis.
float MaxAbs(float a, float b) {
    return std::max(std::abs(a), std::abs(b));
}
}  // namespace

// The margin is at most a tenth of the smallest half edge, so a thin box is not mostly margin: a
// half thickness of 0.002 gets 0.0002 instead of 0.001. The clamp comes first, which keeps the
// margin above zero even for a flat box.
std::unique_ptr<btBoxShape> MakeBox(Vec3 halfExtents) {
    const Vec3 half = glm::max(glm::abs(halfExtents), Vec3(kMinExtent));
    auto box = std::make_unique<btBoxShape>(ToBt(half));
    box->setMargin(std::min(kBoxMargin, std::min({half.x, half.y, half.z}) * 0.1f));
    return box;
}

// Finds the body behind either kind of object: a rider through its collider's record, a body
// directly. Null means a static collider, or an object that carries neither of our two indices.
BodyProxy* OwnerBody(const btCollisionObject* o) {
    switch (o->getUserIndex()) {
        case kColliderObject:
            return static_cast<ColliderProxy*>(o->getUserPointer())->body;
        case kBodyObject:
            return static_cast<BodyProxy*>(o->getUserPointer());
        default:
            return nullptr;
    }
}

ColliderProxy* ResolveCollider(const btCollisionObject* o, int childIndex) {
    if (!o)
        return nullptr;
    if (o->getUserIndex() == kColliderObject)
        return static_cast<ColliderProxy*>(o->getUserPointer());
    if (o->getUserIndex() != kBodyObject)
        return nullptr;
    const auto* b = static_cast<const BodyProxy*>(o->getUserPointer());
    // The child index of a contact is also the position in `solids`, because RebuildBody adds the
    // children in that order. Changing the order of one without the other would credit contacts to
    // the wrong collider.
    if (childIndex >= 0 && size_t(childIndex) < b->solids.size())
        return b->solids[size_t(childIndex)];
    // Without a usable index the collider is still certain when the body has just one; with
    // several it is not, and the contact is dropped by the caller.
    return b->solids.size() == 1 ? b->solids[0] : nullptr;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    // Both sides must accept each other's layer. The masks are kept symmetric by
    // IgnoreLayerCollision.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
        return false;
    const BodyProxy* a = OwnerBody(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const BodyProxy* b = OwnerBody(static_cast<const btCollisionObject*>(p1->m_clientObject));
    // Two static colliders never touch, nor two colliders of one body.
    return (a || b) && a != b;
}

// The size rules here (absolute values, the largest scale for a sphere, the larger cross axis for
// a capsule, y for an unknown axis) are the same as in Collider::bounds; change both together, or
// the reported box no longer fits the shape.
std::unique_ptr<btCollisionShape> MakeShape(const ColliderGeometry& g, Vec3 scale) {
    const Vec3 s = glm::abs(scale);
    switch (g.kind) {
        case ColliderGeometry::Kind::Box:
            return MakeBox(g.size * s * 0.5f);
        case ColliderGeometry::Kind::Sphere: {
            const float r = std::abs(g.radius) * std::max({s.x, s.y, s.z});
            return std::make_unique<btSphereShape>(std::max(r, kMinExtent));
        }
        case ColliderGeometry::Kind::Capsule: {
            const int axis = g.direction == 0 || g.direction == 2 ? g.direction : 1;
            const float cross = axis == 0   ? MaxAbs(s.y, s.z)
                                : axis == 1 ? MaxAbs(s.x, s.z)
                                            : MaxAbs(s.x, s.y);
            const float r = std::max(std::abs(g.radius) * cross, kMinExtent);
            const float h = std::abs(g.height) * s[axis];
            // Bullet counts only the straight part as a capsule's height, while ours includes the
            // caps. Radius 0.5 and height 2 along y with scale (1, 2, 3) give r = 1.5, h = 4 and a
            // cylinder of 1.
            const float cylinder = std::max(0.0f, h - 2 * r);
            if (axis == 0)
                return std::make_unique<btCapsuleShapeX>(r, cylinder);
            if (axis == 2)
                return std::make_unique<btCapsuleShapeZ>(r, cylinder);
            return std::make_unique<btCapsuleShape>(r, cylinder);
        }
    }
    return nullptr;
}

void DynamicsWorld::AddStatic(btCollisionObject& o, int group, int mask) {
    // What addCollisionObject does, but the object stays out of m_collisionObjects.
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    // Bullet's loops over its object list never visit such an object, so whoever moves it must
    // refresh its bounds, as SyncStatic does. It must also leave through RemoveStatic, not
    // removeCollisionObject.
    o.setBroadphaseHandle(getBroadphase()->createProxy(
        lo, hi, o.getCollisionShape()->getShapeType(), &o, group, mask, m_dispatcher1));
}

void DynamicsWorld::RemoveStatic(btCollisionObject& o) {
    // No handle means the object never went in, or is out already, so a second call does nothing.
    btBroadphaseProxy* proxy = o.getBroadphaseHandle();
    if (!proxy)
        return;
    // The pairs go first, since they refer to the proxy that the next call destroys.
    getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(proxy, m_dispatcher1);
    getBroadphase()->destroyProxy(proxy, m_dispatcher1);
    o.setBroadphaseHandle(nullptr);
}

// The pose holds rotation and position only; the scale is already part of the shape, through
// MakeShape.
btTransform ShapeWorldPose(const Collider& c) {
    const GameObject& o = c.gameObject();
    return ToBt(o.TransformPoint(c.center), o.rotation());
}

namespace {

// The volume serves as the weight of a shape when RebuildBody averages the centre of mass. A
// capsule counts as one full sphere plus the cylinder between its caps: radius 0.5 and half height
// 0.5 give about 0.52 + 0.79 = 1.31. A box falls to the default case, where its bounds in its own
// space are the box itself.
float ShapeVolume(const btCollisionShape& s) {
    btVector3 lo, hi;
    switch (s.getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const float r = static_cast<const btSphereShape&>(s).getRadius();
            return 4.18879f * r * r * r;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& c = static_cast<const btCapsuleShape&>(s);
            const float r = c.getRadius();
            return 4.18879f * r * r * r + 3.14159f * r * r * 2 * c.getHalfHeight();
        }
        default:
            s.getAabb(btTransform::getIdentity(), lo, hi);
            return (hi - lo).x() * (hi - lo).y() * (hi - lo).z();
    }
}

// A pose relative to a body is recomputed from two world poses, so rounding changes it slightly as
// the body moves. The tolerance keeps that noise from counting as a moved child. Lengths are
// compared squared, hence kEps * kEps.
bool Near(const btTransform& a, const btTransform& b) {
    constexpr btScalar kEps = 1e-5f;
    if ((a.getOrigin() - b.getOrigin()).length2() > kEps * kEps)
        return false;
    for (int r = 0; r < 3; ++r)
        if ((a.getBasis()[r] - b.getBasis()[r]).length2() > kEps * kEps)
            return false;
    return true;
}

// Gives 0 on a frozen axis and 1 on a free one, so multiplying a velocity by it removes the frozen
// part and keeps the rest.
btVector3 LinearFactor(RigidbodyConstraints c) {
    return {HasAny(c, RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
            HasAny(c, RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
            HasAny(c, RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f};
}

btVector3 AngularFactor(RigidbodyConstraints c) {
    return {HasAny(c, RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
            HasAny(c, RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
            HasAny(c, RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f};
}

// An object leaving the world (being deactivated or removed) gets no notices, though its
// components are still being disabled when the exits go out.
bool LeavingWorld(const GameObject& o) {
    // The whole chain is walked because the cause may be an ancestor: an object that is itself
    // active still leaves when its parent is switched off or about to be destroyed.
    for (const GameObject* p = &o; p; p = p->parent())
        if (!p->activeSelf() || p->destroyPending())
            return true;
    return !o.activeInHierarchy();
}

void PreTickCallback(btDynamicsWorld* w, btScalar dt) {
    static_cast<Physics::Impl*>(w->getWorldUserInfo())->PreTick(dt);
}

void PostTickCallback(btDynamicsWorld* w, btScalar) {
    static_cast<Physics::Impl*>(w->getWorldUserInfo())->PostTick();
}

}  // namespace
}  // namespace detail

// --- Notices -------------------------------------------------------------------------------

namespace {

enum class NoticeKind { TriggerEnter, TriggerStay, TriggerExit, CollisionEnter, CollisionExit };

// One notice for one side of a pair, held by checked references so that whatever an earlier
// handler did (disable, deactivate, destroy) is seen before it is delivered.
struct Notice {
    NoticeKind kind;
    // Lets Deliver look up whether the pair still exists when the notice's turn comes.
    PairKey key;
    Ref<Collider> self;
    Ref<Collider> other;
    // The collider's own object, then its body's object when that is a different one. An empty
    // entry means that nobody is told there.
    Ref<GameObject> recipients[2];
    Ref<Rigidbody> otherBody;
    Vec3 relativeVelocity{0};
    std::vector<ContactPoint> contacts;
};

// Exits are left out because their pair has already gone from the list when they are delivered, so
// a check against the list would drop them.
bool IsEnterOrStay(NoticeKind k) {
    return k == NoticeKind::TriggerEnter || k == NoticeKind::TriggerStay ||
           k == NoticeKind::CollisionEnter;
}

}  // namespace

// Builds the two notices of a pair. `leaving`, when set, is the collider being taken out of
// the world: its own objects hear of it only if they stay active.
static void AddNotices(std::vector<Notice>& out, NoticeKind kind, const PairState& pair,
                       const Physics::Impl& impl, bool enter, const ColliderProxy* leaving) {
    // Each side gets its own notice with self and other exchanged, side `a` first.
    for (int side = 0; side < 2; ++side) {
        const ColliderProxy& self = side == 0 ? *pair.a : *pair.b;
        const ColliderProxy& other = side == 0 ? *pair.b : *pair.a;
        Notice n;
        n.kind = kind;
        n.key = pair.key;
        n.self = Ref<Collider>(self.collider);
        n.other = Ref<Collider>(other.collider);
        GameObject* objects[2] = {&self.gameObject(),
                                  self.body ? &self.body->rb->gameObject() : nullptr};
        // A collider on the same object as its body would otherwise have its components told
        // twice.
        if (objects[1] == objects[0])
            objects[1] = nullptr;
        // With `leaving` set, the objects of both sides are tested, so two colliders going out in
        // the same branch do not notify each other.
        for (int i = 0; i < 2; ++i)
            if (objects[i] && !(leaving && detail::LeavingWorld(*objects[i])))
                n.recipients[i] = Ref<GameObject>(objects[i]);
        if (other.body)
            n.otherBody = Ref<Rigidbody>(other.body->rb);
        if (kind == NoticeKind::CollisionEnter || kind == NoticeKind::CollisionExit) {
            if (enter) {
                // The solver has already changed the bodies' velocities by now, so the ones saved
                // in PreTick are used. A body falling at (0, -5, 0) onto a static floor is told
                // (0, -5, 0), and the floor's side (0, 5, 0).
                const Vec3 vs = self.body ? self.body->preStepVelocity : Vec3(0);
                const Vec3 vo = other.body ? other.body->preStepVelocity : Vec3(0);
                n.relativeVelocity = vs - vo;
                n.contacts = pair.contacts;
                // The stored normals point towards `a`, the receiver on side 0; on side 1 the
                // receiver is `b`, so they are turned round.
                if (side == 1)
                    for (auto& c : n.contacts)
                        c.normal = -c.normal;
            } else {
                n.relativeVelocity = impl.VelocityOf(self) - impl.VelocityOf(other);
            }
        }
        out.push_back(std::move(n));
    }
}

// The binary search needs `pairs` sorted by key. PostTick sorts each new list, and RemoveCollider
// erases in place, which keeps the order.
static bool PairLive(const std::vector<PairState>& pairs, const PairKey& key) {
    auto it = std::lower_bound(pairs.begin(), pairs.end(), key,
                               [](const PairState& p, const PairKey& k) { return p.key < k; });
    return it != pairs.end() && it->key == key;
}

// Handlers may change the scene and call back into Physics, so `pairs` is the live list, read
// again for each enter or stay, while `notices` belongs to the caller and is not touched by nested
// calls.
static void Deliver(const std::vector<PairState>& pairs, std::vector<Notice>& notices) {
    for (Notice& n : notices) {
        Collider* other = n.other.get();
        if (!n.self || !other)
            continue;
        // A handler may have ended the contact already (and sent its exit).
        if (IsEnterOrStay(n.kind) && !PairLive(pairs, n.key))
            continue;
        Collision collision;
        if (n.kind == NoticeKind::CollisionEnter || n.kind == NoticeKind::CollisionExit) {
            collision.collider = other;
            collision.rigidbody = n.otherBody.get();
            collision.relativeVelocity = n.relativeVelocity;
            collision.contacts = std::move(n.contacts);
        }
        for (auto& r : n.recipients) {
            // Components are reached by index, and the object, its state and the component count
            // are read again before each call. A handler may add or remove components or destroy
            // either object, which would leave an iterator dangling.
            for (size_t i = 0;; ++i) {
                GameObject* o = r.get();
                if (!o || !o->activeInHierarchy() || i >= o->components().size() || !n.other)
                    break;
                Component& c = *o->components()[i];
                switch (n.kind) {
                    case NoticeKind::TriggerEnter:
                        c.OnTriggerEnter(*other);
                        break;
                    case NoticeKind::TriggerStay:
                        c.OnTriggerStay(*other);
                        break;
                    case NoticeKind::TriggerExit:
                        c.OnTriggerExit(*other);
                        break;
                    case NoticeKind::CollisionEnter:
                        c.OnCollisionEnter(collision);
                        break;
                    case NoticeKind::CollisionExit:
                        c.OnCollisionExit(collision);
                        break;
                }
            }
        }
    }
}

GameObject& Collision::gameObject() const {
    return collider->gameObject();
}

// --- The world -----------------------------------------------------------------------------

Physics::Impl::Impl(World& w) : world(w) {
    // Bit b of masks[a] says whether layers a and b collide; at the start all of them do.
    masks.fill(0xFFFFFFFFu);
    dynamics.setGravity(ToBt(gravity));
    dynamics.setForceUpdateAllAabbs(false);  // only awake bodies and what rides them
    // The last argument tells the callback before the tick (true) from the one after it (false).
    // Bullet keeps a single user pointer for both, so both calls must pass the same `this`, which
    // the callbacks cast back to Impl.
    dynamics.setInternalTickCallback(detail::PreTickCallback, this, true);
    dynamics.setInternalTickCallback(detail::PostTickCallback, this, false);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
}

Physics::Impl::~Impl() {
    // The back pointers are cleared as the records go, so a collider or body that outlives the
    // physics world sees a null proxy and does not reach for a freed one.
    for (auto& b : bodies) {
        if (b->body)
            dynamics.removeRigidBody(b->body.get());
        b->rb->proxy_ = nullptr;
    }
    for (auto& c : colliders) {
        RemoveObject(*c);
        c->collider->proxy_ = nullptr;
    }
}

Physics::Physics(World& world) : impl_(std::make_unique<Impl>(world)) {}

Physics::~Physics() = default;

Vec3 Physics::gravity() const {
    return impl_->gravity;
}

void Physics::SetGravity(Vec3 g) {
    // Bodies ignore Bullet's world gravity, so a change reaches them through this copy, which
    // SyncBody applies at the next step.
    impl_->gravity = g;
    impl_->dynamics.setGravity(ToBt(g));
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount) {
        std::fprintf(stderr, "Physics.IgnoreLayerCollision: layers must be 0..31 (got %d, %d)\n", a,
                     b);
        return;
    }
    auto& m = impl_->masks;
    if (ignore) {
        // Both directions are changed, because a pair needs each layer to accept the other.
        // Ignoring 3 and 5 clears bit 5 of masks[3] and bit 3 of masks[5].
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    } else {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    }
    // Bullet keeps pairs it has made; every object is put back with its new mask.
    impl_->filtersDirty = true;
}

bool Physics::GetIgnoreLayerCollision(int a, int b) const {
    // A layer out of range answers false, without the message that IgnoreLayerCollision prints.
    if (a < 0 || a >= kLayerCount || b < 0 || b >= kLayerCount)
        return false;
    return !impl_->LayersCollide(a, b);
}

size_t Physics::colliderCount() const {
    return impl_->colliders.size();
}

size_t Physics::bodyCount() const {
    return impl_->bodies.size();
}

// --- Registration --------------------------------------------------------------------------

void Physics::AddCollider(Collider& c) {
    // Only the record is made here; the shape and Bullet object come with the next Flush. Until
    // then `built` is false. The collider's pointer stays good when the list is reordered, since
    // the list moves owners and not the records themselves.
    if (c.proxy_)
        return;
    auto p = std::make_unique<ColliderProxy>();
    p->collider = &c;
    p->owner = &c.gameObject();
    p->serial = c.serial();
    p->index = impl_->colliders.size();
    c.proxy_ = p.get();
    impl_->MarkPending(*p);
    impl_->colliders.push_back(std::move(p));
}

void Physics::RemoveCollider(Collider& c, bool sendExits) {
    ColliderProxy* p = c.proxy_;
    if (!p)
        return;
    Impl& im = *impl_;
    // The exits are written down before Teardown, because they need the record's body and
    // velocity, and are delivered at the very end, when the lists are consistent again and a
    // handler may add or remove colliders.
    std::vector<Notice> exits;
    for (auto it = im.pairs.begin(); it != im.pairs.end();) {
        if (it->a == p || it->b == p) {
            AddNotices(exits, it->key.trigger ? NoticeKind::TriggerExit : NoticeKind::CollisionExit,
                       *it, im, false, p);
            it = im.pairs.erase(it);
        } else {
            ++it;
        }
    }
    im.Teardown(*p);
    // A record left in the queue would be used by Flush after it has been freed.
    if (p->pending)
        std::erase(im.pending, p);
    c.proxy_ = nullptr;
    // The last record fills the gap, so removal does not shift the list: taking out index 2 of 5
    // moves record 4 into slot 2 and sets its index to 2. A record that is already last is just
    // popped.
    const size_t i = p->index;
    if (i + 1 != im.colliders.size()) {
        im.colliders[i] = std::move(im.colliders.back());
        im.colliders[i]->index = i;
    }
    im.colliders.pop_back();
    if (sendExits)
        Deliver(im.pairs, exits);
}

void Physics::AddBody(Rigidbody& rb) {
    if (rb.proxy_)
        return;
    Impl& im = *impl_;
    auto b = std::make_unique<BodyProxy>();
    b->rb = &rb;
    b->index = im.bodies.size();
    rb.proxy_ = b.get();
    im.bodies.push_back(std::move(b));
    // Makes the next Flush go through the bodies even when no collider below this one gets queued.
    im.structureDirty = true;
    // Colliders below now move with this body (or with a nearer one).
    for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>())
        if (c->proxy_ && c->proxy_->built) {
            // Only built colliders need this. One not yet built is already queued, and its Build
            // will look for the nearest body itself.
            im.Teardown(*c->proxy_);
            im.MarkPending(*c->proxy_);
        }
}

void Physics::RemoveBody(Rigidbody& rb) {
    BodyProxy* b = rb.proxy_;
    if (!b)
        return;
    Impl& im = *impl_;
    // Its colliders become static or join an outer body; their contacts carry on by collider.
    for (auto* list : {&b->solids, &b->riders}) {
        // Teardown erases the collider from the very list being walked, so the loop runs over a
        // copy.
        const auto members = *list;
        for (ColliderProxy* c : members) {
            im.Teardown(*c);
            im.MarkPending(*c);
        }
    }
    im.DestroyBody(*b);
    // FindBody goes by proxy_, so from here on the queued colliders pass over this body and find
    // an outer one or none.
    rb.proxy_ = nullptr;
    const size_t i = b->index;
    if (i + 1 != im.bodies.size()) {
        im.bodies[i] = std::move(im.bodies.back());
        im.bodies[i]->index = i;
    }
    im.bodies.pop_back();
}

// --- Structure -----------------------------------------------------------------------------

BodyProxy* Physics::Impl::FindBody(const GameObject& o) const {
    // Unlike Collider::attachedRigidbody, this asks whether a body is registered here, not whether
    // it is enabled. The nearest one upwards wins, so a nested body takes its colliders away from
    // an outer one.
    for (const GameObject* cur = &o; cur; cur = cur->parent())
        for (auto& c : cur->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->proxy_)
                return rb->proxy_;
    return nullptr;
}

void Physics::Impl::MarkPending(ColliderProxy& p) {
    structureDirty = true;
    // The flag keeps a collider in the queue once, however many changes ask for it before the next
    // Flush.
    if (!p.pending) {
        p.pending = true;
        pending.push_back(&p);
    }
}

void Physics::Impl::AddObject(ColliderProxy& p) {
    // A rider goes into Bullet's own object list. Statics stay out of it, and while Flush is
    // building many they are only collected for AddStatics. RemoveObject chooses by p.body in the
    // same way, so the body must not change while the object is in the world.
    if (p.body)
        dynamics.addCollisionObject(p.object.get(), Group(p.layer), Mask(p.layer));
    else if (bulkStatics)
        bulkStatics->push_back(&p);
    else
        dynamics.AddStatic(*p.object, Group(p.layer), Mask(p.layer));
}

void Physics::Impl::RemoveObject(ColliderProxy& p) {
    if (!p.object)
        return;
    if (p.body)
        dynamics.removeCollisionObject(p.object.get());
    else
        dynamics.RemoveStatic(*p.object);
}

void Physics::Impl::DestroyBody(BodyProxy& b) {
    if (!b.body)
        return;
    // The velocities move to the Rigidbody, from where RebuildBody takes them, so a body keeps its
    // motion through a rebuild. A kinematic body's velocity comes from its poses and is not saved.
    if (!b.isKinematic) {
        b.rb->velocity_ = FromBt(b.body->getLinearVelocity());
        b.rb->angularVelocity_ = FromBt(b.body->getAngularVelocity());
    }
    // The body leaves the world before it is freed, and its shape is freed after it, since the
    // body points to the shape. Later calls return early, so tearing down several solids of one
    // body is harmless.
    dynamics.removeRigidBody(b.body.get());
    b.body.reset();
    b.compound.reset();
    b.empty.reset();
}

void Physics::Impl::Teardown(ColliderProxy& p) {
    // Under a body, having an object of its own marks a collider as a rider; a solid has none,
    // because its shape sits in the compound.
    if (BodyProxy* b = p.body) {
        if (p.object) {
            std::erase(b->riders, &p);
        } else {
            // The compound refers to the shape about to go: the body leaves until rebuilt.
            std::erase(b->solids, &p);
            DestroyBody(*b);
            b->rebuild = true;
            structureDirty = true;
        }
    }
    // RemoveObject reads p.body to choose how the object leaves, so the body is cleared only
    // afterwards. The shape is freed after the object that uses it.
    if (p.object) {
        RemoveObject(p);
        p.object.reset();
    }
    p.shape.reset();
    p.body = nullptr;
    p.built = false;
}

// Values the shapes cannot take are read as the engine reads them (sizes as their absolute
// values, an unknown capsule axis as y), and named once per build so they get fixed.
static void ReportOddGeometry(const Collider& c, const ColliderGeometry& g) {
    // Stops at the first match, so a capsule with both a negative radius and a negative height is
    // reported for its radius.
    const char* odd = nullptr;
    if (g.kind == ColliderGeometry::Kind::Box && (g.size.x < 0 || g.size.y < 0 || g.size.z < 0))
        odd = "size has a negative edge; its absolute value is used";
    else if (g.kind != ColliderGeometry::Kind::Box && g.radius < 0)
        odd = "radius is negative; its absolute value is used";
    else if (g.kind == ColliderGeometry::Kind::Capsule && g.height < 0)
        odd = "height is negative; its absolute value is used";
    else if (g.kind == ColliderGeometry::Kind::Capsule && (g.direction < 0 || g.direction > 2))
        odd = "direction must be 0 (x), 1 (y) or 2 (z); y is used";
    if (odd)
        std::fprintf(stderr, "%s on '%s': %s\n", std::string(c.TypeName()).c_str(),
                     c.gameObject().Path().c_str(), odd);
}

void Physics::Impl::Build(ColliderProxy& p) {
    Collider& c = *p.collider;
    GameObject& o = c.gameObject();
    // The values a shape is built from are kept in the record; SyncStatic and SyncAttached compare
    // them with the live ones to see when it must be built again.
    p.geometry = c.geometry();
    ReportOddGeometry(c, p.geometry);
    p.scale = o.lossyScale();
    p.isTrigger = c.isTrigger;
    p.layer = o.layer;
    p.shape = detail::MakeShape(p.geometry, p.scale);
    p.body = FindBody(o);
    p.built = true;
    // A solid gets no object of its own. Its body is taken down now and rebuilt once at the end of
    // Flush, so ten new colliders on one body cost one rebuild.
    if (p.body && !p.isTrigger) {
        p.body->solids.push_back(&p);
        DestroyBody(*p.body);
        p.body->rebuild = true;
        return;
    }
    p.object = std::make_unique<btCollisionObject>();
    btCollisionObject& obj = *p.object;
    obj.setCollisionShape(p.shape.get());
    obj.setWorldTransform(detail::ShapeWorldPose(c));
    obj.setInterpolationWorldTransform(obj.getWorldTransform());
    obj.setUserPointer(&p);
    obj.setUserIndex(detail::kColliderObject);
    int flags =
        p.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    // Contacts with a trigger are still found, but the solver does not act on them. PreTick
    // recognises triggers by this flag too.
    if (p.isTrigger)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    obj.setCollisionFlags(flags);
    // Triggers stay awake so that they pair with kinematic bodies; solid statics sleep, so
    // Bullet leaves their bounds alone until they report a move.
    obj.forceActivationState(p.isTrigger || p.body ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    // Comes after the shape, pose and flags are set, since adding the object reads its bounds from
    // them.
    AddObject(p);
    if (p.body)
        p.body->riders.push_back(&p);
}

void Physics::Impl::RebuildBody(BodyProxy& b) {
    b.rebuild = false;
    DestroyBody(b);
    Rigidbody& rb = *b.rb;
    GameObject& o = rb.gameObject();
    b.mass = rb.mass;
    b.isKinematic = rb.isKinematic;
    b.useGravity = rb.useGravity;
    b.constraints = rb.constraints;
    b.layer = o.layer;

    const Vec3 position = o.position();
    const Quat rotation = o.rotation();
    const btTransform pose = ToBt(position, rotation);
    // Brings a world pose into the space of the body's object, so each solid's place on the body
    // can be kept in localToBody.
    const btTransform toBody = pose.inverse();
    btVector3 com(0, 0, 0);
    btScalar volume = 0;
    for (ColliderProxy* s : b.solids) {
        s->localToBody = toBody * detail::ShapeWorldPose(*s->collider);
        const btScalar v = detail::ShapeVolume(*s->shape);
        // The sum of origins weighted by volume, divided by the total volume below, is the centre
        // of mass. Volumes 1 and 3 at x = 0 and x = 2 give 6 / 4 = 1.5.
        com += s->localToBody.getOrigin() * v;
        volume += v;
    }
    // A kinematic body has no use for a centre of mass and keeps its origin at the object's own
    // position, as does a body without solids, for which the division would be by zero.
    b.centerOfMass = volume > 0 && !b.isKinematic ? com / volume : btVector3(0, 0, 0);

    btCollisionShape* shape;
    if (b.solids.empty()) {
        b.empty = std::make_unique<btEmptyShape>();
        shape = b.empty.get();
    } else {
        b.compound = std::make_unique<btCompoundShape>(true, int(b.solids.size()));
        // Bullet turns a body about its origin, so the compound is built around the centre of mass
        // and each child is shifted back by it. The children must follow the order of `solids`, as
        // contact indices and updateChildTransform rely on it.
        for (ColliderProxy* s : b.solids) {
            btTransform t = s->localToBody;
            t.setOrigin(t.getOrigin() - b.centerOfMass);
            b.compound->addChildShape(t, s->shape.get());
        }
        shape = b.compound.get();
    }

    if (!b.isKinematic && !(rb.mass > 0))
        std::fprintf(stderr, "Rigidbody on '%s': mass must be positive (got %g); 1e-7 is used\n",
                     o.Path().c_str(), double(rb.mass));
    // Bullet reads a mass of zero as immovable, which is meant only for kinematic bodies. A
    // dynamic one gets at least 1e-7; written this way round, the test sends NaN there as well.
    const btScalar mass = b.isKinematic ? 0 : rb.mass > 1e-7f ? rb.mass : 1e-7f;
    btVector3 inertia(0, 0, 0);
    // A body without solids has no shape to work from and gets a tenth of its mass on each axis,
    // so mass 2 gives 0.2; with zero inertia Bullet would not let it turn.
    if (!b.isKinematic) {
        // One child: its exact inertia; several: Bullet's box approximation of the compound.
        if (b.solids.size() == 1)
            b.solids[0]->shape->calculateLocalInertia(mass, inertia);
        else if (!b.solids.empty())
            b.compound->calculateLocalInertia(mass, inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.1f * mass);
    }
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
    // Bullet's pose is that of the centre of mass, so the object's pose is moved by it here;
    // WriteBack takes it off again.
    info.m_startWorldTransform = pose * btTransform(btQuaternion::getIdentity(), b.centerOfMass);
    // Our drag replaces Bullet's damping (see PreTick).
    info.m_linearDamping = 0;
    info.m_angularDamping = 0;
    b.body = std::make_unique<btRigidBody>(info);
    btRigidBody& body = *b.body;
    body.setUserPointer(&b);
    body.setUserIndex(detail::kBodyObject);
    // Keeps Bullet's world gravity off the body, so that useGravity can be decided for each body
    // through setGravity.
    body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    if (b.isKinematic)
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    // Bodies never sleep: there are few, and a sleeping body would miss a collider that
    // leaves from under it.
    body.forceActivationState(DISABLE_DEACTIVATION);
    body.setLinearFactor(detail::LinearFactor(b.constraints));
    body.setAngularFactor(detail::AngularFactor(b.constraints));
    if (!b.isKinematic) {
        // Puts back what DestroyBody saved, without the part along axes that are frozen now.
        body.setLinearVelocity(ToBt(rb.velocity_) * body.getLinearFactor());
        body.setAngularVelocity(ToBt(rb.angularVelocity_) * body.getAngularFactor());
    }
    // A body without solids gets an empty mask, so it moves but pairs with nothing.
    dynamics.addRigidBody(&body, Group(b.layer), b.solids.empty() ? 0 : Mask(b.layer));
    body.setGravity(b.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
    // Remembers the pose the body was built at; SyncBody takes any other pose of the object for a
    // teleport.
    b.writtenPosition = position;
    b.writtenRotation = rotation;
}

void Physics::Impl::ReAddAll() {
    // Only Bullet's own pairs are dropped here. The contacts in `pairs` stay, so those the new
    // masks forbid end with an ordinary exit after the next step.
    filtersDirty = false;
    for (auto& c : colliders)
        if (c->object) {
            RemoveObject(*c);
            AddObject(*c);
        }
    for (auto& b : bodies)
        if (b->body) {
            dynamics.removeRigidBody(b->body.get());
            dynamics.addRigidBody(b->body.get(), Group(b->layer),
                                  b->solids.empty() ? 0 : Mask(b->layer));
        }
}

namespace {
// Colliders built in one go from which Flush adds the static ones together.
constexpr size_t kBulkBuild = 256;

// 0 .. n-1 in bit-reversed order: neighbours in the list end up far apart in the sequence.
std::vector<size_t> Scattered(size_t n) {
    // For n = 5 three bits are needed; reversing 0..7 gives 0, 4, 2, 6, 1, 5, 3, 7, and leaving
    // out what is not below 5 gives 0, 4, 2, 1, 3. For n = 0 the result is empty.
    size_t bits = 0;
    while ((size_t{1} << bits) < n)
        ++bits;
    std::vector<size_t> order;
    order.reserve(n);
    for (size_t i = 0; i < (size_t{1} << bits); ++i) {
        size_t r = 0;
        for (size_t b = 0; b < bits; ++b)
            r |= ((i >> b) & 1u) << (bits - 1 - b);
        if (r < n)
            order.push_back(r);
    }
    return order;
}

// What Bullet does for a proxy it has just inserted, the other way round: every leaf whose
// bounds meet `proxy`'s becomes a pair with it, if the filter lets it.
struct PairWithLeaves : btDbvt::ICollide {
    btDbvtBroadphase& broadphase;
    btDbvtProxy* proxy;
    PairWithLeaves(btDbvtBroadphase& b, btDbvtProxy* p) : broadphase(b), proxy(p) {}
    void Process(const btDbvtNode* leaf) override {
        auto* other = static_cast<btDbvtProxy*>(leaf->data);
        if (other == proxy)
            return;
        btDbvtProxy* a = proxy;
        btDbvtProxy* b = other;
        // The lower id goes first whichever of the two is being queried, so a pair has one form
        // when both of its sides are movers.
        if (a->m_uniqueId > b->m_uniqueId)
            std::swap(a, b);
        broadphase.m_paircache->addOverlappingPair(a, b);
    }
};
}  // namespace

void Physics::Impl::AddStatics(const std::vector<ColliderProxy*>& statics) {
    // Inserted one by one in the level data's order, a scene's colliders grow the tree as a
    // long chain along the island, and every insert walks that chain and meets its new leaf
    // against the whole tree for pairs: more per collider the bigger the island. Scattered,
    // the tree stays shallow as it grows. Two statics never pair, so the pairs are found
    // afterwards from the few objects that can have any: the bodies and what rides them.
    broadphase.m_deferedcollide = true;
    for (size_t i : Scattered(statics.size())) {
        ColliderProxy& p = *statics[i];
        dynamics.AddStatic(*p.object, Group(p.layer), Mask(p.layer));
    }
    broadphase.m_deferedcollide = false;
    // Rebuild the trees top-down once (small groups bottom-up; Bullet's default of 128 costs
    // far more than it saves), for every later ray and overlap query.
    for (btDbvt& tree : broadphase.m_sets)
        tree.optimizeTopDown(8);
    // This list holds just the bodies and riders, because AddStatic keeps statics out of it. That
    // is what makes the pass short.
    btCollisionObjectArray& movers = dynamics.getCollisionObjectArray();
    for (int i = 0; i < movers.size(); ++i) {
        auto* proxy = static_cast<btDbvtProxy*>(movers[i]->getBroadphaseHandle());
        if (!proxy || !proxy->leaf)
            continue;
        PairWithLeaves pair(broadphase, proxy);
        // Both trees are searched, since Bullet keeps still and moving leaves apart. A pair that
        // already exists is found again without being doubled.
        for (btDbvt& tree : broadphase.m_sets)
            tree.collideTV(tree.m_root, proxy->leaf->volume, pair);
    }
}

void Physics::Impl::Flush() {
    // Runs before the early return, because changed masks need the objects put back even when no
    // structure has changed.
    if (filtersDirty)
        ReAddAll();
    if (!structureDirty)
        return;
    structureDirty = false;
    // Building may queue nothing new, but take the list first all the same.
    std::vector<ColliderProxy*> work;
    work.swap(pending);
    // Decides between the two ways of adding statics: with 255 colliders to build each goes into
    // the tree alone, with 256 they are collected and added together.
    const size_t unbuilt = static_cast<size_t>(
        std::count_if(work.begin(), work.end(), [](const ColliderProxy* p) { return !p->built; }));
    std::vector<ColliderProxy*> statics;
    if (unbuilt >= kBulkBuild)
        bulkStatics = &statics;
    for (ColliderProxy* p : work) {
        p->pending = false;
        if (!p->built)
            Build(*p);
    }
    // It points to a local list, so it must be null again before this function ends; a later
    // AddObject would write to a dead vector.
    bulkStatics = nullptr;
    if (unbuilt >= kBulkBuild)
        AddStatics(statics);
    // The bodies come last, because their compounds need the shapes of the solids built above.
    for (auto& b : bodies)
        if (b->rebuild)
            RebuildBody(*b);
}

void Physics::Impl::SyncStatic(ColliderProxy& p) {
    Collider& c = *p.collider;
    GameObject& o = *p.owner;
    // A new layer, trigger flag, shape or scale is a new collision object; so is a body
    // above it now (re-parented under one).
    if (o.layer != p.layer || c.isTrigger != p.isTrigger || c.geometry() != p.geometry ||
        o.lossyScale() != p.scale || FindBody(o)) {
        Teardown(p);
        MarkPending(p);
        return;
    }
    // The stored pose is the result of the same calculation, so an exact comparison is enough and
    // an unmoved collider stops here.
    const btTransform pose = detail::ShapeWorldPose(c);
    if (pose == p.object->getWorldTransform())
        return;
    p.object->setWorldTransform(pose);
    p.object->setInterpolationWorldTransform(pose);
    // Bullet does not visit statics by itself, so without this the broadphase would go on finding
    // the collider at its old place.
    dynamics.updateSingleAabb(p.object.get());
}

Collider* Physics::AsCollider(Component& c) {
    return dynamic_cast<Collider*>(&c);
}

void Physics::Impl::SyncStaticsBelow(GameObject& root) {
    // The whole branch is walked because moving an object moves everything below it. Colliders not
    // yet built read fresh values in Build, and those with a body are left to SyncAttached. An
    // explicit stack avoids recursion in deep scenes.
    std::vector<GameObject*> open{&root};
    while (!open.empty()) {
        GameObject& o = *open.back();
        open.pop_back();
        for (const auto& component : o.components())
            if (Collider* c = Physics::AsCollider(*component))
                if (ColliderProxy* p = c->proxy_; p && p->built && !p->body)
                    SyncStatic(*p);
        for (const auto& child : o.children())
            open.push_back(child.get());
    }
}

void Physics::Impl::SyncAttached(ColliderProxy& p) {
    Collider& c = *p.collider;
    GameObject& o = c.gameObject();
    if (FindBody(o) != p.body || o.layer != p.layer || c.isTrigger != p.isTrigger ||
        c.geometry() != p.geometry || o.lossyScale() != p.scale) {
        Teardown(p);
        MarkPending(p);
        return;
    }
    // A rider has its own object, which only needs the new pose; what follows is for solids, which
    // live in the compound.
    if (p.object) {
        p.object->setWorldTransform(detail::ShapeWorldPose(c));
        return;
    }
    BodyProxy& b = *p.body;
    // Another solid of this body may have been torn down earlier in the same pass and taken the
    // compound with it. The rebuild to come reads the current pose anyway.
    if (!b.compound)
        return;
    const GameObject& bo = b.rb->gameObject();
    const btTransform local =
        ToBt(bo.position(), bo.rotation()).inverse() * detail::ShapeWorldPose(c);
    if (detail::Near(local, p.localToBody))
        return;
    // A child collider moved on its body (an animated part): move it within the compound.
    p.localToBody = local;
    // The position in `solids` is the child's index in the compound. The centre of mass and
    // inertia stay as the last rebuild left them.
    const auto it = std::find(b.solids.begin(), b.solids.end(), &p);
    btTransform t = local;
    t.setOrigin(t.getOrigin() - b.centerOfMass);
    b.compound->updateChildTransform(int(it - b.solids.begin()), t, true);
}

void Physics::Impl::SyncBody(BodyProxy& b, bool stepping) {
    Rigidbody& rb = *b.rb;
    btRigidBody& body = *b.body;
    GameObject& o = rb.gameObject();
    const btTransform com(btQuaternion::getIdentity(), b.centerOfMass);
    Vec3 position = o.position();
    Quat rotation = o.rotation();
    // The comparison can be exact because writtenPosition and writtenRotation hold what the object
    // itself returned after the last write, so a difference means that something else moved it.
    if (position != b.writtenPosition || rotation != b.writtenRotation) {
        // The transform was set: teleport.
        const btTransform t = ToBt(position, rotation) * com;
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
        b.writtenPosition = position;
        b.writtenRotation = rotation;
        // A teleport is not a motion: a kinematic body must not push with a speed made up from the
        // jump. A dynamic body keeps its velocity.
        if (b.isKinematic) {
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
        }
    }
    // Queued moves, forces and velocity changes wait for a real step; a mere sync between steps
    // leaves them queued.
    if (!stepping)
        return;
    if (rb.pendingPosition_ || rb.pendingRotation_) {
        // Either half may be queued alone; the other is then the current one.
        position = rb.pendingPosition_.value_or(position);
        rotation = glm::normalize(rb.pendingRotation_.value_or(rotation));
        const btTransform t = ToBt(position, rotation) * com;
        body.setWorldTransform(t);
        // A kinematic body keeps its old interpolation pose, from which Bullet takes the
        // velocity that pushes what it moves into.
        if (!b.isKinematic)
            body.setInterpolationWorldTransform(t);
        // Tells WriteBack that even a kinematic body has a new pose to hand to its object.
        b.movedThisStep = true;
        rb.pendingPosition_.reset();
        rb.pendingRotation_.reset();
    }
    if (!b.isKinematic) {
        if (rb.constraints != b.constraints) {
            b.constraints = rb.constraints;
            body.setLinearFactor(detail::LinearFactor(b.constraints));
            body.setAngularFactor(detail::AngularFactor(b.constraints));
            // Removes the motion along axes that have just been frozen; the factors alone would
            // hold back only later changes.
            body.setLinearVelocity(body.getLinearVelocity() * body.getLinearFactor());
            body.setAngularVelocity(body.getAngularVelocity() * body.getAngularFactor());
        }
        b.useGravity = rb.useGravity;
        // Set anew at each step, so changes to useGravity or to the world's gravity take effect
        // without a rebuild.
        body.setGravity(b.useGravity ? ToBt(gravity) : btVector3(0, 0, 0));
        // A velocity change is added as it is, whatever the mass, while the force below acts over
        // the step: force 10 on mass 2 for 0.02 s adds 0.1.
        if (rb.pendingVelocityChange_ != Vec3(0))
            body.setLinearVelocity(body.getLinearVelocity() +
                                   ToBt(rb.pendingVelocityChange_) * body.getLinearFactor());
        if (rb.pendingForce_ != Vec3(0))
            body.applyCentralForce(ToBt(rb.pendingForce_));
    }
    // Cleared for kinematic bodies as well; otherwise forces would pile up and all act at once
    // when the body turns dynamic.
    rb.pendingForce_ = Vec3(0);
    rb.pendingVelocityChange_ = Vec3(0);
}

void Physics::Impl::Sync(bool stepping) {
    if (filtersDirty)
        ReAddAll();
    // These three values are built into the Bullet body or its place in the broadphase, so a
    // change needs a rebuild. Constraints and gravity can be changed on the living body and are
    // left to SyncBody.
    for (auto& b : bodies) {
        const Rigidbody& rb = *b->rb;
        if (b->body && (rb.isKinematic != b->isKinematic || rb.mass != b->mass ||
                        rb.gameObject().layer != b->layer)) {
            b->rebuild = true;
            structureDirty = true;
        }
    }
    // Static colliders are looked at only where something moved or changed since the last
    // look (GameObject::Touched): an island standing still costs nothing here.
    for (GameObject* o : world.TakeTouchedObjects())
        SyncStaticsBelow(*o);
    // Colliders riding a body follow it every step. Syncing one may tear its body down, so
    // the list is taken first.
    std::vector<ColliderProxy*> riding;
    for (auto& b : bodies) {
        riding.insert(riding.end(), b->solids.begin(), b->solids.end());
        riding.insert(riding.end(), b->riders.begin(), b->riders.end());
    }
    for (ColliderProxy* p : riding)
        if (p->built && p->body)
            SyncAttached(*p);
    // Comes after the scans, which queue the work, and before SyncBody, so that a body rebuilt in
    // this pass still gets its queued moves and forces.
    Flush();
    for (auto& b : bodies)
        if (b->body)
            SyncBody(*b, stepping);
}

// --- The step ------------------------------------------------------------------------------

Vec3 Physics::Impl::VelocityOf(const ColliderProxy& p) const {
    // Static colliders, and those whose body is down until its rebuild, count as standing still.
    return p.body && p.body->body ? FromBt(p.body->body->getLinearVelocity()) : Vec3(0);
}

void Physics::Impl::PreTick(float dt) {
    // A trigger's contact is what this step's narrow phase finds, nothing older: Bullet keeps
    // manifold points from earlier steps, and one kept from the entry side of a thin trigger
    // reads as ever deeper while the collider passes through and out. Triggers never push,
    // so nothing is lost by starting their manifolds afresh.
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        if (!m->getBody0()->hasContactResponse() || !m->getBody1()->hasContactResponse())
            m->clearManifold();
    }
    for (auto& bp : bodies) {
        BodyProxy& b = *bp;
        if (!b.body)
            continue;
        btRigidBody& body = *b.body;
        if (!b.isKinematic) {
            const Rigidbody& rb = *b.rb;
            // Drag takes away a share of the velocity at each step: 0.5 at dt 0.02 leaves 0.99 of
            // it. The outer limit stops the body where a strong drag would reverse it, since 100
            // at 0.02 gives 1 - 2 = -1. Negative drag counts as none.
            const float linear = std::max(0.0f, 1.0f - std::max(rb.drag, 0.0f) * dt);
            const float angular = std::max(0.0f, 1.0f - std::max(rb.angularDrag, 0.0f) * dt);
            body.setLinearVelocity(body.getLinearVelocity() * linear);
            body.setAngularVelocity(body.getAngularVelocity() * angular);
        }
        // Taken after drag and before the solver, this is the velocity with which bodies meet, as
        // enter notices report it.
        b.preStepVelocity = FromBt(body.getLinearVelocity());
    }
}

void Physics::Impl::PostTick() {
    gathered.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            // Bullet also keeps points that are near but apart; only real overlap counts as
            // contact here.
            if (pt.getDistance() >= 0)
                continue;
            ColliderProxy* c0 = detail::ResolveCollider(m->getBody0(), pt.m_index0);
            ColliderProxy* c1 = detail::ResolveCollider(m->getBody1(), pt.m_index1);
            // Equal bodies covers two colliders of one body and also two statics, both null. The
            // layers are checked again per collider, since a body's broadphase entry carries only
            // the layer of its own object and a child may be on another.
            if (!c0 || !c1 || c0 == c1 || c0->body == c1->body ||
                !LayersCollide(c0->layer, c1->layer))
                continue;
            // Bullet may list the two in either order. Putting the lower serial first gives the
            // pair the same key at every step: serials 9 and 4 become (4, 9) with `a` as the
            // collider of 4.
            const bool swap = c1->serial < c0->serial;
            PairState s;
            s.key = {swap ? c1->serial : c0->serial, swap ? c0->serial : c1->serial,
                     c0->isTrigger || c1->isTrigger};
            s.a = swap ? c1 : c0;
            s.b = swap ? c0 : c1;
            if (!s.key.trigger) {
                // Bullet's normal points from body 1 towards body 0.
                const Vec3 n = FromBt(pt.m_normalWorldOnB);
                s.contacts.push_back(
                    {FromBt((pt.m_positionWorldOnA + pt.m_positionWorldOnB) * 0.5f), swap ? -n : n,
                     pt.getDistance()});
            }
            gathered.push_back(std::move(s));
        }
    }
    // There is one entry for each contact point so far. Sorting brings those of a pair together,
    // and the stable sort keeps the points in the order they were found.
    std::stable_sort(gathered.begin(), gathered.end(),
                     [](const PairState& x, const PairState& y) { return x.key < y.key; });
    // Merges neighbours with the same key in place; `out` counts the pairs kept. Keys A, A, B end
    // as two entries, the first holding the contacts of both A entries.
    size_t out = 0;
    for (size_t i = 0; i < gathered.size(); ++i) {
        if (out > 0 && gathered[out - 1].key == gathered[i].key) {
            auto& into = gathered[out - 1].contacts;
            into.insert(into.end(), gathered[i].contacts.begin(), gathered[i].contacts.end());
        } else {
            if (out != i)
                gathered[out] = std::move(gathered[i]);
            ++out;
        }
    }
    gathered.resize(out);
}

void Physics::Impl::WriteBack() {
    for (auto& bp : bodies) {
        BodyProxy& b = *bp;
        // A kinematic body that was not moved by a queued move already stands where its object is,
        // so the object is not written to.
        if (!b.body || (b.isKinematic && !b.movedThisStep))
            continue;
        b.movedThisStep = false;
        // Goes from the centre of mass back to the object's own position, undoing the shift made
        // in RebuildBody.
        const btTransform t =
            b.body->getWorldTransform() * btTransform(btQuaternion::getIdentity(), -b.centerOfMass);
        GameObject& o = b.rb->gameObject();
        o.SetPosition(FromBt(t.getOrigin()));
        o.SetRotation(glm::normalize(FromBt(t.getRotation())));
        // Read back and not copied from `t`, because the trip through the parent's transform may
        // round the value; otherwise SyncBody could take that rounding for a teleport.
        b.writtenPosition = o.position();
        b.writtenRotation = o.rotation();
        // Bullet refreshes bounds at the start of a step; queries until then need them now.
        dynamics.updateSingleAabb(b.body.get());
        // Riders take their pose from the scene, so they come after the object has been moved.
        for (ColliderProxy* r : b.riders) {
            r->object->setWorldTransform(detail::ShapeWorldPose(*r->collider));
            dynamics.updateSingleAabb(r->object.get());
        }
    }
}

void Physics::Impl::SendNotices() {
    std::vector<Notice> notices;
    std::vector<const PairState*> enters, stays;
    size_t i = 0, j = 0;
    // Both lists are sorted: walk them together.
    while (i < pairs.size() || j < gathered.size()) {
        // The smaller key is in one list only. With old pairs A, B and new pairs B, C, A gives an
        // exit, B a stay if it is a trigger pair, and C an enter.
        if (j == gathered.size() || (i < pairs.size() && pairs[i].key < gathered[j].key)) {
            const PairState& gone = pairs[i++];
            AddNotices(notices,
                       gone.key.trigger ? NoticeKind::TriggerExit : NoticeKind::CollisionExit, gone,
                       *this, false, nullptr);
        } else if (i == pairs.size() || gathered[j].key < pairs[i].key) {
            enters.push_back(&gathered[j++]);
        } else {
            if (gathered[j].key.trigger)
                stays.push_back(&gathered[j]);
            ++i;
            ++j;
        }
    }
    // Exits were added during the walk, so a step's notices go out as exits, then enters, then
    // stays.
    for (const PairState* p : enters)
        AddNotices(notices, p->key.trigger ? NoticeKind::TriggerEnter : NoticeKind::CollisionEnter,
                   *p, *this, true, nullptr);
    for (const PairState* p : stays)
        AddNotices(notices, NoticeKind::TriggerStay, *p, *this, true, nullptr);
    // Must come after the notices are built, since `enters` and `stays` point into `gathered`, and
    // before Deliver, so that PairLive sees this step's pairs and a handler removing a collider
    // edits the current list.
    pairs.swap(gathered);
    gathered.clear();
    Deliver(pairs, notices);
}

void Physics::PhysicsStep(float dt) {
    // Written this way round, the test also turns away NaN along with zero and negative times.
    if (!(dt > 0))
        return;
    Impl& im = *impl_;
    im.Sync(true);
    im.stepTime = dt;
    im.gathered.clear();
    // With no substeps allowed, Bullet runs a single tick of exactly dt and does not save up time
    // for ticks of a fixed length.
    im.dynamics.stepSimulation(dt, 0);
    // Comes before the notices, so handlers see the objects where the step has put them.
    im.WriteBack();
    im.SendNotices();
}

void Physics::SyncTransforms() {
    // Brings poses, shapes and structure up to date between steps without using up queued moves or
    // forces.
    impl_->Sync(false);
}

}  // namespace tw
