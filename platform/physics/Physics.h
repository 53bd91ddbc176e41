// The physics world of a game world: one Bullet world, stepped once per fixed step by the
// world's loop (the loop owns the time accumulator). Get it with world.System<tw::Physics>().
//
// Each step: colliders and bodies are brought up to date with their components and
// transforms, the simulation advances by the step time, body poses are written back to the
// transforms, and trigger and collision notices for the step are sent. A pair of colliders
// touches when their contact has a point at negative distance; a notice needs at least one
// of the two to move with a Rigidbody, and two colliders of one body never touch. Notices
// reach every component (disabled ones too) of both objects, and of the body's object when
// a collider sits on a child of its body, unless that object is inactive.
//
// Queries see the colliders as of the last step, plus those enabled since; SyncTransforms()
// brings moved transforms in as well.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/RaycastHit.h"

namespace tw {

class Collider;
class Rigidbody;

/// Whether a query reports trigger colliders.
enum class QueryTriggers : uint8_t { Collide, Ignore };

/// Every layer.
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
/// Every layer but "Ignore Raycast" (layer 2): the default mask of casts.
inline constexpr uint32_t kDefaultRaycastLayers = ~(1u << 2);
/// An unbounded cast; casts are cut at kMaxCastDistance.
inline constexpr float kInfinity = std::numeric_limits<float>::infinity();
/// Longest cast in world units (the island is far smaller).
inline constexpr float kMaxCastDistance = 100000.0f;

class Physics : public WorldSystem {
public:
    explicit Physics(World& world);
    ~Physics() override;

    // --- Settings -------------------------------------------------------------------------
    /// m/s^2; (0, -9.81, 0) by default.
    Vec3 gravity() const;
    void SetGravity(Vec3 g);
    /// Stops (or restores) contacts and notices between colliders on layers `a` and `b`,
    /// from the next step on. Layers are 0..31; others are ignored with a message.
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;

    // --- Queries --------------------------------------------------------------------------
    // `direction` need not be unit length; a zero direction or distance casts nothing. A
    // collider is tested only when its object's layer bit is in `layerMask`. Results of the
    // all-hits queries come sorted by distance, then by collider creation order.

    /// The nearest collider along the ray. A ray starting inside a collider does not hit it.
    std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                      uint32_t layerMask = kDefaultRaycastLayers,
                                      QueryTriggers triggers = QueryTriggers::Collide);
    /// Every collider along the ray, once each.
    std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                                       uint32_t layerMask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::Collide);
    /// The nearest collider that a sphere of `radius` swept from `origin` touches. Colliders
    /// the sphere already overlaps at the start are not reported.
    std::optional<RaycastHit> SphereCast(Vec3 origin, float radius, Vec3 direction,
                                         float maxDistance = kInfinity,
                                         uint32_t layerMask = kDefaultRaycastLayers,
                                         QueryTriggers triggers = QueryTriggers::Collide);
    /// Every collider the swept sphere touches. Those it overlaps at the start come as hits
    /// at distance 0 with point (0, 0, 0) and normal minus the cast direction.
    std::vector<RaycastHit> SphereCastAll(Vec3 origin, float radius, Vec3 direction,
                                          float maxDistance = kInfinity,
                                          uint32_t layerMask = kDefaultRaycastLayers,
                                          QueryTriggers triggers = QueryTriggers::Collide);
    /// Every collider that a box (half extents, orientation) swept from `center` touches,
    /// start overlaps reported as SphereCastAll does.
    std::vector<RaycastHit> BoxCastAll(Vec3 center, Vec3 halfExtents, Vec3 direction,
                                       Quat orientation = Identity(), float maxDistance = kInfinity,
                                       uint32_t layerMask = kDefaultRaycastLayers,
                                       QueryTriggers triggers = QueryTriggers::Collide);
    /// Colliders overlapping the sphere, in creation order.
    std::vector<Collider*> OverlapSphere(Vec3 position, float radius,
                                         uint32_t layerMask = kAllLayers,
                                         QueryTriggers triggers = QueryTriggers::Collide);
    /// Colliders overlapping the box, in creation order.
    std::vector<Collider*> OverlapBox(Vec3 center, Vec3 halfExtents, Quat orientation = Identity(),
                                      uint32_t layerMask = kAllLayers,
                                      QueryTriggers triggers = QueryTriggers::Collide);
    /// True when any collider overlaps the sphere.
    bool CheckSphere(Vec3 position, float radius, uint32_t layerMask = kDefaultRaycastLayers,
                     QueryTriggers triggers = QueryTriggers::Collide);

    /// Brings every collider and body up to date with its transform now, instead of at the
    /// next step (queries after moving objects by hand).
    void SyncTransforms();

    /// Colliders currently in the physics world.
    size_t colliderCount() const;
    /// Rigidbodies currently in the physics world (for the debug panel and soak reports).
    size_t bodyCount() const;

    // --- World hooks ----------------------------------------------------------------------
    void PhysicsStep(float dt) override;

    // --- Used by Collider and Rigidbody ---------------------------------------------------
    void AddCollider(Collider& c);
    /// Takes the collider out at once and (unless told not to) sends the exits of its
    /// current contacts.
    void RemoveCollider(Collider& c, bool sendExits = true);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);

    struct Impl;

private:
    static Collider* AsCollider(Component& c);
    std::unique_ptr<Impl> impl_;
};

}  // namespace tw
