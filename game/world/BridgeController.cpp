/*
 * Decides which of a bridge's two end colliders stay up and clears walls near it. OnEnable raises
 * both ends first because SetColliders only lowers them. SetColliders then works in two passes:
 * sideways rays that open an end facing an unlocked tile, and box sweeps that switch off walls and
 * may open an end too. The rays go first, before the sweeps of the same call take away walls they
 * could hit.
 */
#include "game/world/BridgeController.h"

#include <array>
#include <cstdio>

#include "game/world/EditTime.h"
#include "game/world/UnlockablePlatformController.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"

namespace tw {

namespace {
constexpr float kEndRay = 20.0f;
constexpr float kSweep = 10.0f;
constexpr Vec3 kSweepHalfExtents{1, 1, 1};
}  // namespace

void BridgeController::Reflect(TypeBuilder<BridgeController>& t) {
    t.Field("upCollider1", &BridgeController::upCollider1);
    t.Field("upCollider2", &BridgeController::upCollider2);
    t.Field("bottomCollider1", &BridgeController::bottomCollider1);
    t.Field("bottomCollider2", &BridgeController::bottomCollider2);
    t.Field("upColliderCenter", &BridgeController::upColliderCenter);
    t.Field("bottomColliderCenter", &BridgeController::bottomColliderCenter);
    t.Method("SetColliders", &BridgeController::SetColliders);
}
TW_REGISTER_COMPONENT(BridgeController)

void BridgeController::OnEnable() {
    if (bottomColliderCenter)
        bottomColliderCenter->SetActive(true);
    if (upColliderCenter)
        upColliderCenter->SetActive(true);
    SetColliders();
}

void BridgeController::SetColliders() {
    Physics& physics = world().System<Physics>();
    const uint32_t wallMask = 1u << NameToLayer("PlatformWall");
    const GameObject& me = transform();
    const auto* own = gameObject().GetComponent<UnlockablePlatformController>();
    // Outside play, or while the bridge is locked, the rays are skipped and just the sweeps below
    // run.
    if (IsPlaying(world()) && own && own->status == UnlockableController::Status::Unlocked) {
        // The rays start at the bridge's centre but at the height of upCollider1, or at the
        // bridge's own height when that is unset.
        const float height = upCollider1 ? upCollider1->position().y : me.position().y;
        const Vec3 origin(me.position().x, height, me.position().z);
        auto openEnd = [&](Vec3 dir, const Ref<GameObject>& end) {
            const auto hit = physics.Raycast(origin, dir, kEndRay, wallMask);
            if (!hit)
                return;
            const auto* tile =
                hit->gameObject()->GetComponentInParent<UnlockablePlatformController>();
            // Without a tile there is no status to judge by, so the ray leaves this end as it is.
            if (!tile) {
                std::fprintf(stderr,
                             "BridgeController on '%s': wall '%s' belongs to no tile or bridge\n",
                             me.Path().c_str(), hit->gameObject()->Path().c_str());
                return;
            }
            if (tile->status == UnlockableController::Status::Unlocked && end)
                end->SetActive(false);
        };
        openEnd(-me.right(), upColliderCenter);
        openEnd(me.right(), bottomColliderCenter);
    }
    // The sweeps take away the tile walls at the bridge's ends so the way is free once it
    // opens. In the game an end is opened by them only toward an open tile over a paid
    // bridge: otherwise the wall is gone and the end collider is all that keeps the worker
    // off a locked bridge or a locked tile.
    const bool playing = IsPlaying(world());
    const bool paid = own && own->status == UnlockableController::Status::Unlocked;
    const std::array<std::pair<const Ref<GameObject>*, float>, 4> sweeps = {
        std::pair{&upCollider1, 1.0f}, std::pair{&upCollider2, -1.0f},
        std::pair{&bottomCollider1, 1.0f}, std::pair{&bottomCollider2, -1.0f}};
    for (size_t i = 0; i < sweeps.size(); ++i) {
        const Ref<GameObject>& probe = *sweeps[i].first;
        if (!probe)
            continue;
        const auto hits =
            physics.BoxCastAll(probe->position(), kSweepHalfExtents,
                               me.forward() * sweeps[i].second, Identity(), kSweep, wallMask);
        if (hits.empty())
            continue;
        // Only the first hit is used, so a probe switches off at most one wall, whatever the state
        // of the bridge or the tile.
        GameObject& wall = hits.front().collider->gameObject();
        const auto* tile = wall.GetComponentInParent<UnlockablePlatformController>();
        wall.SetActive(false);
        // The order of the array matters here: its first two sweeps belong to the up end, the last
        // two to the bottom end.
        const Ref<GameObject>& end = i < 2 ? upColliderCenter : bottomColliderCenter;
        // Outside play a hit wall is enough to open the end. In play a bridge without its own
        // UnlockablePlatformController counts as unpaid, so its ends stay up though the walls go.
        const bool open =
            !playing || (paid && tile && tile->status == UnlockableController::Status::Unlocked);
        if (end && open)
            end->SetActive(false);
    }
}

}  // namespace tw
