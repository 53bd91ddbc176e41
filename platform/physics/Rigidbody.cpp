/*
 * Holds a body's settings, velocities and queued pushes, and hands them to the physics world.
 * Enabling registers the body with Physics, and disabling or destroying it takes it out again.
 * Velocity calls go straight to the live body where there is one and otherwise rest in the
 * component's own fields, while forces and moves are only stored here for the next step. Kinematic
 * bodies drop velocity and force calls but accept moves.
 */
#include "platform/physics/Rigidbody.h"

#include <algorithm>

#include "platform/core/World.h"
#include "platform/physics/PhysicsInternal.h"

namespace tw {

namespace {

// Keeps the division in AddForce finite when mass is zero or negative.
constexpr float kMinMass = 1e-7f;

// Read accepts these names, compared exactly, and lists them in this order when a name is unknown.
constexpr std::pair<std::string_view, RigidbodyConstraints> kConstraintNames[] = {
    {"None", RigidbodyConstraints::None},
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
};

// Builds a mask to multiply a vector by: 0 for a frozen axis, 1 for a free one. With only y frozen
// it is (1, 0, 1), which turns (3, 4, 5) into (3, 0, 5).
Vec3 FreeAxes(RigidbodyConstraints c, RigidbodyConstraints x, RigidbodyConstraints y,
              RigidbodyConstraints z) {
    return {HasAny(c, x) ? 0.0f : 1.0f, HasAny(c, y) ? 0.0f : 1.0f, HasAny(c, z) ? 0.0f : 1.0f};
}

}  // namespace

Status FieldCodec<RigidbodyConstraints>::Read(const Json& j, RigidbodyConstraints& v,
                                              LoadContext& ctx) {
    // ORs one name's flags into `out`, so list entries add up and a repeated name changes nothing.
    auto one = [&](const Json& e, RigidbodyConstraints& out) -> Status {
        if (!e.is_string())
            return ctx.Fail("expected a constraint name or a list of names");
        const std::string s = e.get<std::string>();
        for (auto& [name, value] : kConstraintNames)
            if (name == s) {
                out = out | value;
                return {};
            }
        std::string names;
        for (auto& [name, value] : kConstraintNames)
            names += (names.empty() ? "" : ", ") + std::string(name);
        return ctx.Fail("unknown constraint " + QuoteText(s) + " (one of: " + names + ")");
    };
    // Flags gather in a local, so a bad entry late in a list leaves `v` as it was. An empty list
    // gives None.
    RigidbodyConstraints out = RigidbodyConstraints::None;
    if (j.is_array()) {
        for (const Json& e : j)
            if (Status s = one(e, out); !s)
                return s;
    } else if (Status s = one(j, out); !s) {
        return s;
    }
    v = out;
    return {};
}

// Covers a body destroyed while it still has a proxy; the world may no longer have a Physics
// system by then.
Rigidbody::~Rigidbody() {
    if (proxy_)
        if (auto* physics = world().FindSystem<Physics>())
            physics->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    world().System<Physics>().AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (auto* physics = world().FindSystem<Physics>())
        physics->RemoveBody(*this);
}

// The live body's value wins, since contacts and forces change it there; the stored field answers
// only when there is no body.
Vec3 Rigidbody::velocity() const {
    return proxy_ && proxy_->body ? detail::FromBt(proxy_->body->getLinearVelocity()) : velocity_;
}

void Rigidbody::SetVelocity(Vec3 v) {
    if (isKinematic)
        return;
    v *= FreeAxes(constraints, RigidbodyConstraints::FreezePositionX,
                  RigidbodyConstraints::FreezePositionY, RigidbodyConstraints::FreezePositionZ);
    // Stored as well as sent, so a velocity set before the body exists isn't lost.
    velocity_ = v;
    if (proxy_ && proxy_->dynamic())
        proxy_->body->setLinearVelocity(detail::ToBt(v));
}

Vec3 Rigidbody::angularVelocity() const {
    return proxy_ && proxy_->body ? detail::FromBt(proxy_->body->getAngularVelocity())
                                  : angularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vec3 w) {
    if (isKinematic)
        return;
    w *= FreeAxes(constraints, RigidbodyConstraints::FreezeRotationX,
                  RigidbodyConstraints::FreezeRotationY, RigidbodyConstraints::FreezeRotationZ);
    angularVelocity_ = w;
    if (proxy_ && proxy_->dynamic())
        proxy_->body->setAngularVelocity(detail::ToBt(w));
}

Vec3 Rigidbody::position() const {
    return gameObject().position();
}

Quat Rigidbody::rotation() const {
    return gameObject().rotation();
}

// Sums pushes into two totals, so several calls before a step add up. Continuous modes are stored
// as force and instant ones as velocity change. With mass 2, an Impulse of 10 adds 5 m/s and an
// Acceleration of 3 adds 6 N.
void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    if (isKinematic)
        return;
    const float m = mass > kMinMass ? mass : kMinMass;
    switch (mode) {
        case ForceMode::Force:
            pendingForce_ += force;
            break;
        case ForceMode::Acceleration:
            pendingForce_ += force * m;
            break;
        case ForceMode::Impulse:
            pendingVelocityChange_ += force / m;
            break;
        case ForceMode::VelocityChange:
            pendingVelocityChange_ += force;
            break;
    }
}

// Overwrites an earlier request, so the last call before the step counts. The optional tells no
// request from a move to the origin.
void Rigidbody::MovePosition(Vec3 p) {
    pendingPosition_ = p;
}

void Rigidbody::MoveRotation(Quat q) {
    pendingRotation_ = q;
}

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass);
    t.Field("drag", &Rigidbody::drag);
    t.Field("angularDrag", &Rigidbody::angularDrag);
    t.Field("useGravity", &Rigidbody::useGravity);
    t.Field("isKinematic", &Rigidbody::isKinematic);
    t.Field("constraints", &Rigidbody::constraints);
}
TW_REGISTER_COMPONENT(Rigidbody)

}  // namespace tw
