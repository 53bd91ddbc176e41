/*
 * Takes a coin from lying loose to paid in one direction. Once bounce is set, Update may set
 * picked; FixedUpdate then calls MoveToPlayer until arrival sets reachToPlayer and starts
 * MoveToUI, which credits the coins and destroys the object. Nothing here clears those flags, so a
 * coin doesn't fall back to an earlier stage. Distance and the settle timer are checked per frame,
 * while the pull and the extra fall run in the physics step.
 */
#include "game/graves/MoneyController.h"

#include "game/flow/LevelController.h"
#include "game/graves/HudTarget.h"
#include "game/graves/PickedCoins.h"
#include "game/player/PlayerController.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/Collision.h"
#include "platform/tween/TweenFactory.h"

namespace tw {

namespace {
constexpr float kSettleAfter = 0.4f;  // seconds after the first frame, touch or not
constexpr float kTouchSettle = 0.2f;  // seconds after touching the floor
constexpr float kExtraFall = 100;     // units/s^2 on top of gravity while unsettled
constexpr float kAboveWorker = 5;     // the pull aims this high above the worker's feet
constexpr float kReach = 1;           // units from that point at which the coin has arrived
constexpr float kIconFlight = 0.3f;   // seconds of the icon's flight to the HUD
}  // namespace

void MoneyController::Reflect(TypeBuilder<MoneyController>& t) {
    t.Field("moveSpeed", &MoneyController::moveSpeed);
    t.Field("money", &MoneyController::money);
    t.Field("moneyIcon", &MoneyController::moneyIcon);
    t.Field("vacoomRadius", &MoneyController::vacoomRadius);
    t.Field("playerEffectDistance", &MoneyController::playerEffectDistance);
    t.Field("rotateSpeed", &MoneyController::rotateSpeed);
    t.Field("moneyAmount", &MoneyController::moneyAmount);
    t.Field("rememberPicked", &MoneyController::rememberPicked);
}
TW_REGISTER_COMPONENT(MoneyController)

void MoneyController::Start() {
    if (rememberPicked) {
        // The path is kept from here on, so that Pick later records the same key this lookup uses.
        path_ = gameObject().Path();
        if (world().System<PickedCoins>().Picked(path_)) {
            gameObject().SetActive(false);
            world().Destroy(&gameObject());
            return;
        }
    }
    rb = Ref<Rigidbody>(GetComponent<Rigidbody>());
    cl = Ref<Collider>(GetComponent<Collider>());
    angle = transform().localEulerAngles().y;
    playerController = PlayerController::instance;
}

void MoneyController::Update() {
    if (!picked) {
        angle += world().deltaTime() * rotateSpeed;
        const Vec3 e = transform().localEulerAngles();
        transform().SetLocalEulerAngles(Vec3(e.x, angle, e.z));
        // bounce is tested before the timer below can set it, so a coin that settles by time is
        // pulled in the next frame at the earliest.
        if (bounce && playerController &&
            glm::distance(playerController->transform().position(), transform().position()) <
                playerEffectDistance) {
            picked = true;
            // Gravity doesn't move a kinematic body, which leaves the path to MoveToPlayer alone;
            // with its collider off, the coin doesn't bump into things on the way.
            if (rb)
                rb->isKinematic = true;
            if (cl)
                cl->SetEnabled(false);
        }
    }
    timer += world().deltaTime();
    if (timer > kSettleAfter)
        bounce = true;
}

void MoneyController::FixedUpdate() {
    if (picked && !reachToPlayer)
        MoveToPlayer();
    if (!bounce && rb && !rb->isKinematic) {
        const Vec3 v = rb->velocity();
        // Only a falling coin is sped up, so an upward toss keeps its normal arc. With a delta of
        // 0.02 s each call adds 2 units per second downwards.
        if (v.y < 0)
            rb->SetVelocity(v + Vec3(0, -kExtraFall, 0) * world().deltaTime());
    }
}

void MoneyController::OnCollisionEnter(const Collision& collision) {
    if (collision.gameObject().layer != NameToLayer("Floor"))
        return;
    if (rb)
        rb->mass = 1;
    // Another floor contact during the wait starts a second routine, which only writes the same
    // settled values again.
    StartCoroutine(AfterBounce());
}

Routine MoneyController::AfterBounce() {
    co_await WaitForSeconds{kTouchSettle};
    // Going kinematic freezes the coin where it lies and also ends the extra fall in FixedUpdate.
    // As a trigger, the sphere no longer blocks what touches it.
    if (rb)
        rb->isKinematic = true;
    if (auto* sphere = GetComponent<SphereCollider>()) {
        sphere->SetRadius(vacoomRadius);
        sphere->SetIsTrigger(true);
    }
    gameObject().SetLayer(NameToLayer("Default"));
    bounce = true;
}

void MoneyController::MoveToPlayer() {
    if (!playerController)
        return;
    const Vec3 target = playerController->transform().position() + Vec3(0, kAboveWorker, 0);
    const Vec3 here = rb ? rb->position() : transform().position();
    const Vec3 toTarget = target - here;
    const float distance = glm::length(toTarget);
    // A step never goes past the target: a fast coin would otherwise swing around it.
    const float step = std::min(world().deltaTime() * moveSpeed, distance);
    // A coin exactly on the target has no direction, so the division by zero is skipped.
    // Otherwise, at speed 20 and a delta of 0.02 s, the coin moves 0.4 units.
    const Vec3 next = distance > 0 ? here + toTarget / distance * step : here;
    if (rb)
        rb->MovePosition(next);
    else
        transform().SetPosition(next);
    // Measured from next rather than from the body, so arrival doesn't depend on when MovePosition
    // takes effect.
    if (glm::distance(next, target) > kReach)
        return;
    // Stops FixedUpdate from calling this method again, which would start a second MoveToUI.
    reachToPlayer = true;
    if (LevelController::instance)
        LevelController::instance->PlayFeedbacks(
            LevelController::instance->moneyPickFeedbacks.get());
    if (money)
        money->SetActive(false);
    if (moneyIcon && moneyIcon->parent())
        moneyIcon->parent()->SetActive(true);
    StartCoroutine(MoveToUI());
}

Routine MoneyController::MoveToUI() {
    Ref<GameObject> hudIcon;
    if (LevelController::instance)
        hudIcon = Ref<GameObject>(LevelController::instance->GetMoneyUIPos());
    if (hudIcon && moneyIcon)
        tween::Move(*moneyIcon, WorldPointUnderIcon(*hudIcon, moneyIcon->position()), kIconFlight)
            .SetUpdate(TweenUpdate::Physics);
    // The wait doesn't depend on the tween: without a HUD icon the coin still goes on to the
    // credit step below.
    co_await WaitForSeconds{kIconFlight};
    if (hudIcon) {
        // Rewinding first puts the icon back to its resting scale, so punches from coins landing
        // close together don't build on each other.
        tween::RewindAll(*hudIcon);
        tween::PunchScale(*hudIcon, Vec3(0.3f), 0.1f, 10, 1);
    }
    if (!credited_) {
        credited_ = true;
        if (LevelController::instance)
            LevelController::instance->ReachMoney(moneyAmount);
        // In the frame the game record is saved with the coins, so both reach the disk
        // together.
        if (rememberPicked)
            world().System<PickedCoins>().Pick(path_);
    }
    world().Destroy(&gameObject());
}

}  // namespace tw
