// Private to platform/physics: the Bullet side of colliders and bodies. Nothing outside this
// folder includes it, so Bullet's headers stay out of the engine's interface.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/GameObject.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Collision.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"

namespace tw::detail {

inline btVector3 ToBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBt(Vec3 p, Quat q) {
    return btTransform(ToBt(q), ToBt(p));
}

/// What a btCollisionObject's user pointer names (kept in its user index).
enum ObjectKind : int { kColliderObject = 1, kBodyObject = 2 };

struct BodyProxy;

/// The physics side of one collider in the world.
struct ColliderProxy {
    Collider* collider = nullptr;
    GameObject* owner = nullptr;  // the collider's object, kept here to save a load per step
    uint64_t serial = 0;
    /// The body it moves with, or null for a static collider.
    BodyProxy* body = nullptr;
    /// The scaled shape, centred on the collider's centre.
    std::unique_ptr<btCollisionShape> shape;
    /// Its own collision object: static colliders and triggers riding a body. Null for a
    /// solid collider of a body, which is a child of the body's compound shape instead.
    std::unique_ptr<btCollisionObject> object;
    bool built = false;
    bool pending = false;  // listed in Impl::pending
    // What the shape and filter were built from.
    ColliderGeometry geometry;
    Vec3 scale{1};
    bool isTrigger = false;
    int layer = 0;
    btTransform localToBody = btTransform::getIdentity();  // solid children of a body
    size_t index = 0;                                      // slot in Impl::colliders

    GameObject& gameObject() const { return *owner; }
    bool rides() const { return body && object; }
};

/// The physics side of one Rigidbody.
struct BodyProxy {
    Rigidbody* rb = nullptr;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btEmptyShape> empty;  // a body without solid colliders
    std::vector<ColliderProxy*> solids;   // index = child index in `compound`
    std::vector<ColliderProxy*> riders;   // triggers that move with the body
    /// Centre of mass relative to the object's pose (world units, object axes).
    btVector3 centerOfMass{0, 0, 0};
    bool rebuild = true;
    bool movedThisStep = false;
    // What the body was built from.
    float mass = 0;
    bool isKinematic = false;
    bool useGravity = true;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    int layer = 0;
    // The object's pose as last written or read, to tell a teleport from a step.
    Vec3 writtenPosition{0};
    Quat writtenRotation = Identity();
    /// Velocity before the step's contacts were resolved (for Collision::relativeVelocity).
    Vec3 preStepVelocity{0};
    size_t index = 0;  // slot in Impl::bodies

    bool dynamic() const { return body && !isKinematic; }
};

/// A touching pair of colliders; `a` has the lower serial.
struct PairKey {
    uint64_t a = 0;
    uint64_t b = 0;
    bool trigger = false;
    auto operator<=>(const PairKey&) const = default;
};

struct PairState {
    PairKey key;
    ColliderProxy* a = nullptr;
    ColliderProxy* b = nullptr;
    /// Contact points as seen by `a` (normals point towards a).
    std::vector<ContactPoint> contacts;
};

/// Keeps apart what our rules keep apart, and gives kinematic and static colliders the
/// pairs Bullet's default filter would deny them.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

/// Bullet's world, but static colliders live in its broadphase only, not in its list of
/// collision objects. Every step walks that list several times (bounds, kinematic state,
/// islands); the ground and buildings that stand still need none of it: they are placed when
/// built and when their object or one above it is reported moved (updateSingleAabb), pair
/// with bodies through the broadphase and are found by queries through it. So a step's cost
/// and the memory it touches follow the bodies, not the size of the island.
class DynamicsWorld : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    void AddStatic(btCollisionObject& o, int group, int mask);
    void RemoveStatic(btCollisionObject& o);
};

BodyProxy* OwnerBody(const btCollisionObject* o);
/// The collider a contact or query hit names: the object, and for a body the child index.
ColliderProxy* ResolveCollider(const btCollisionObject* o, int childIndex);
/// A box of the given half extents (absolute, at least 1e-4) with a small margin.
std::unique_ptr<btBoxShape> MakeBox(Vec3 halfExtents);
std::unique_ptr<btCollisionShape> MakeShape(const ColliderGeometry& g, Vec3 scale);
/// World pose of a collider's shape centre.
btTransform ShapeWorldPose(const Collider& c);

}  // namespace tw::detail

namespace tw {

struct Physics::Impl {
    explicit Impl(World& w);
    ~Impl();

    World& world;
    detail::PairFilter filter;  // outlives the broadphase that calls it
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    detail::DynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};

    Vec3 gravity{0, -9.81f, 0};
    /// Bit b of masks[a] is set when layers a and b collide.
    std::array<uint32_t, kLayerCount> masks;
    bool filtersDirty = false;

    std::vector<std::unique_ptr<detail::ColliderProxy>> colliders;
    std::vector<std::unique_ptr<detail::BodyProxy>> bodies;
    std::vector<detail::ColliderProxy*> pending;  // to be (re)built
    bool structureDirty = false;                  // pending work or bodies to rebuild
    /// While Flush builds a scene's worth of colliders, the static ones wait here and go into
    /// the broadphase together (see AddStatics).
    std::vector<detail::ColliderProxy*>* bulkStatics = nullptr;

    /// The touching pairs of the last step, sorted by key.
    std::vector<detail::PairState> pairs;
    /// Gathered by the post-tick callback during a step.
    std::vector<detail::PairState> gathered;
    float stepTime = 0;

    // Structure.
    detail::BodyProxy* FindBody(const GameObject& o) const;
    void MarkPending(detail::ColliderProxy& p);
    void Teardown(detail::ColliderProxy& p);
    void Build(detail::ColliderProxy& p);
    void RebuildBody(detail::BodyProxy& b);
    void DestroyBody(detail::BodyProxy& b);
    /// A collider's own collision object into the world, or out of it: a static one into the
    /// broadphase only (see DynamicsWorld).
    void AddObject(detail::ColliderProxy& p);
    void RemoveObject(detail::ColliderProxy& p);
    void ReAddAll();
    /// Puts `statics` into the broadphase in a scattered order, rebuilds its trees, and pairs
    /// them with the bodies (see Flush).
    void AddStatics(const std::vector<detail::ColliderProxy*>& statics);
    /// Builds what is pending; queries run this.
    void Flush();
    /// Flush plus every transform, parameter and layer change; before a step (`stepping`)
    /// also the bodies' queued moves and pushes.
    void Sync(bool stepping);
    /// A static collider's shape, filter and pose against what it was built from.
    void SyncStatic(detail::ColliderProxy& p);
    /// SyncStatic for every static collider on `root` and below it.
    void SyncStaticsBelow(GameObject& root);
    void SyncAttached(detail::ColliderProxy& p);
    void SyncBody(detail::BodyProxy& b, bool stepping);
    int Group(int layer) const { return int(1u << layer); }
    int Mask(int layer) const { return int(masks[layer]); }
    bool LayersCollide(int a, int b) const { return (masks[a] >> b) & 1u; }

    // The step.
    void PreTick(float dt);
    void PostTick();
    void WriteBack();
    void SendNotices();
    Vec3 VelocityOf(const detail::ColliderProxy& p) const;
};

}  // namespace tw
