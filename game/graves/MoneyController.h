// A coin pickup lying in the world or dropping onto it: it spins, settles on its first
// touch of the floor (or 0.4 s after it came to life), is pulled to a point above the worker
// once the worker comes near, and its icon then flies to the HUD coin counter, which credits
// the coins. Each coin is self-contained; only a coin placed in the level is remembered once
// picked up.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Rigidbody.h"
#include "platform/physics/SphereCollider.h"
#include "platform/scene/Reflect.h"

namespace tw {

class PlayerController;

class MoneyController : public Component {
public:
    // --- Level data ------------------------------------------------------------------------
    /// Pull speed, units per second.
    float moveSpeed = 20;
    /// The coin's model; hidden when the coin reaches the worker.
    Ref<GameObject> money;
    /// The coin's icon; its parent is shown when the coin reaches the worker, then it flies
    /// to the HUD.
    Ref<GameObject> moneyIcon;
    /// Radius of the coin's sphere trigger once it has settled, units.
    float vacoomRadius = 1;
    /// A settled coin closer than this to the worker is pulled in, units.
    float playerEffectDistance = 6;
    /// Spin, degrees per second.
    float rotateSpeed = 180;
    /// Coins credited to the ledger.
    int32_t moneyAmount = 10;
    /// A coin placed in the level (not one dropped while playing): once picked up it stays
    /// gone in every later game, recorded by its object path (see PickedCoins).
    bool rememberPicked = false;

    // --- Run time ----------------------------------------------------------------------------
    /// Being pulled to the worker.
    bool picked = false;
    /// Reached the worker; the pull has stopped and the icon is on its way to the HUD.
    bool reachToPlayer = false;
    /// Settled: may be pulled.
    bool bounce = false;
    /// Seconds since the coin's first frame.
    float timer = 0;
    /// Current yaw, degrees.
    float angle = 0;
    Ref<Rigidbody> rb;
    /// The coin's first collider, switched off when the pull starts.
    Ref<Collider> cl;
    Ref<PlayerController> playerController;

    /// True once the coins have gone to the ledger (the coin is removed that frame).
    bool credited() const { return credited_; }

    static void Reflect(TypeBuilder<MoneyController>& t);

protected:
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;

private:
    Routine AfterBounce();
    void MoveToPlayer();
    Routine MoveToUI();

    bool credited_ = false;
    std::string path_;  // the object path it is remembered by
};

}  // namespace tw
