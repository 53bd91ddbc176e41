/*
 * Implements the shared part of the colliders and the setters, geometry and reflection of the
 * three shapes. Enabling a collider hands it to Physics and disabling it takes it out. A setter
 * only stores the value and marks the object as touched; Physics later compares geometry() with
 * what it built and rebuilds on a difference. bounds() works from the transform alone and needs no
 * physics step.
 */
#include "platform/physics/Collider.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "platform/core/World.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/CapsuleCollider.h"
#include "platform/physics/Physics.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"

namespace tw {

namespace {
// Atomic, so colliders created on different threads still get distinct serials.
std::atomic<uint64_t> g_nextSerial{1};
}  // namespace

Collider::Collider() : serial_(g_nextSerial++) {}

// The derived part is already destroyed here, so nothing on this path may call geometry(), which
// is pure virtual at this level.
Collider::~Collider() {
    // Normally OnDisable took it out already; a collider freed while still in the world
    // leaves quietly, as its object is half gone and no handler may look at it.
    if (proxy_)
        if (auto* physics = world().FindSystem<Physics>())
            physics->RemoveCollider(*this, false);
}

void Collider::OnEnable() {
    world().System<Physics>().AddCollider(*this);
}

void Collider::OnDisable() {
    if (auto* physics = world().FindSystem<Physics>())
        physics->RemoveCollider(*this);
}

// The search goes from the collider's own object upwards, so the nearest body wins. A disabled or
// inactive body is passed over and the search goes on above it.
Rigidbody* Collider::attachedRigidbody() const {
    for (const GameObject* o = &gameObject(); o; o = o->parent())
        for (auto& c : o->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->isActiveAndEnabled())
                return rb;
    return nullptr;
}

Bounds Collider::bounds() const {
    const GameObject& o = gameObject();
    const ColliderGeometry g = geometry();
    const Vec3 s = glm::abs(o.lossyScale());
    const glm::mat3 r = glm::mat3_cast(o.rotation());
    const Vec3 c = o.TransformPoint(g.center);
    switch (g.kind) {
        case ColliderGeometry::Kind::Box: {
            // The columns of r are the box's axes in world space. Their absolute values, weighted
            // by the half edges, add up to the reach along each world axis: half edges (1, 1, 1)
            // turned 45 degrees about y reach about 1.414 in x and z and 1 in y.
            const Vec3 half = glm::abs(g.size) * s * 0.5f;
            glm::mat3 a;
            for (int i = 0; i < 3; ++i)
                a[i] = glm::abs(r[i]);
            return {c, a * half};
        }
        case ColliderGeometry::Kind::Sphere:
            return {c, Vec3(std::abs(g.radius) * std::max({s.x, s.y, s.z}))};
        case ColliderGeometry::Kind::Capsule: {
            const int axis = g.direction == 0 || g.direction == 2 ? g.direction : 1;
            const float cross = axis == 0   ? std::max(s.y, s.z)
                                : axis == 1 ? std::max(s.x, s.z)
                                            : std::max(s.x, s.y);
            const float radius = std::abs(g.radius) * cross;
            // Half the straight part between the cap centres. Radius 0.5 and height 2 along an
            // upright y axis at scale 1 give 0.5, and so extents (0.5, 1, 0.5). A height below
            // twice the radius gives 0, a sphere.
            const float halfSegment = std::max(0.0f, std::abs(g.height) * s[axis] * 0.5f - radius);
            return {c, glm::abs(r[axis]) * halfSegment + Vec3(radius)};
        }
    }
    return {c, Vec3(0)};
}

// Nothing is rebuilt here. Touching the object puts it among those Physics looks at in its next
// Sync, so several changes before then cost one rebuild.
void Collider::ShapeChanged() {
    gameObject().Touched();
}

void Collider::SetIsTrigger(bool value) {
    if (value != isTrigger_) {
        isTrigger_ = value;
        ShapeChanged();
    }
}

void Collider::SetCenter(Vec3 value) {
    if (value != center_) {
        center_ = value;
        ShapeChanged();
    }
}

void BoxCollider::SetSize(Vec3 value) {
    if (value != size_) {
        size_ = value;
        ShapeChanged();
    }
}

void SphereCollider::SetRadius(float value) {
    if (value != radius_) {
        radius_ = value;
        ShapeChanged();
    }
}

void CapsuleCollider::SetRadius(float value) {
    if (value != radius_) {
        radius_ = value;
        ShapeChanged();
    }
}

void CapsuleCollider::SetHeight(float value) {
    if (value != height_) {
        height_ = value;
        ShapeChanged();
    }
}

void CapsuleCollider::SetDirection(int value) {
    if (value != direction_) {
        direction_ = value;
        ShapeChanged();
    }
}

ColliderGeometry BoxCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Box;
    g.center = center;
    g.size = size;
    return g;
}

ColliderGeometry SphereCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Sphere;
    g.center = center;
    g.radius = radius;
    return g;
}

ColliderGeometry CapsuleCollider::geometry() const {
    ColliderGeometry g;
    g.kind = ColliderGeometry::Kind::Capsule;
    g.center = center;
    g.radius = radius;
    g.height = height;
    g.direction = direction;
    return g;
}

// The inherited fields need their type spelled out, since &BoxCollider::center_ is a pointer to a
// member of Collider. The fields are bound directly, not through the setters.
void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    t.Field<bool>("isTrigger", &BoxCollider::isTrigger_);
    t.Field<Vec3>("center", &BoxCollider::center_);
    t.Field("size", &BoxCollider::size_);
}
TW_REGISTER_COMPONENT(BoxCollider)

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) {
    t.Field<bool>("isTrigger", &SphereCollider::isTrigger_);
    t.Field<Vec3>("center", &SphereCollider::center_);
    t.Field("radius", &SphereCollider::radius_);
}
TW_REGISTER_COMPONENT(SphereCollider)

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    t.Field<bool>("isTrigger", &CapsuleCollider::isTrigger_);
    t.Field<Vec3>("center", &CapsuleCollider::center_);
    t.Field("radius", &CapsuleCollider::radius_);
    t.Field("height", &CapsuleCollider::height_);
    t.Field("direction", &CapsuleCollider::direction_);
}
TW_REGISTER_COMPONENT(CapsuleCollider)

}  // namespace tw
