/*
 * Decides which sides of a platform are open by casting four rays from its centre, and from that
 * which purchase marker to show. Both status events lead to the same two steps: SetModels reads
 * the rays through GetPlatformNeigbours and switches markers, then CornerSet hands over to the
 * PlatformsController above this object. RefreshAsNeighbour is the entry for a change next door
 * and picks its work by this object's own status.
 */
#include "game/world/UnlockablePlatformController.h"

#include <array>

#include "game/guidance/GuidanceItemController.h"
#include "game/world/BridgeController.h"
#include "game/world/EditTime.h"
#include "game/world/PlatformController.h"
#include "game/world/PlatformsController.h"
#include "platform/physics/Physics.h"

namespace tw {

namespace {
// Ray length used when no PlatformsController stands above this object to supply raycastSize.
constexpr float kDefaultProbe = 15.0f;
}

void UnlockablePlatformController::Reflect(TypeBuilder<UnlockablePlatformController>& t) {
    ReflectCommon(t);
    t.Field("topBuy", &UnlockablePlatformController::topBuy);
    t.Field("bottomBuy", &UnlockablePlatformController::bottomBuy);
    t.Field("leftBuy", &UnlockablePlatformController::leftBuy);
    t.Field("rightBuy", &UnlockablePlatformController::rightBuy);
    t.Method("SetModels", &UnlockablePlatformController::SetModels);
    t.Method("CornerSet", &UnlockablePlatformController::CornerSet);
}
TW_REGISTER_COMPONENT(UnlockablePlatformController)

void UnlockablePlatformController::Awake() {
    OnUnlock.AddListener([this] { SetModels(); });
    OnUnlock.AddListener([this] { CornerSet(); });
    OnLock.AddListener([this] { SetModels(); });
    OnLock.AddListener([this] { CornerSet(); });
}

void UnlockablePlatformController::GetPlatformNeigbours(int32_t& edge, bool& leftOpen,
                                                        bool& rightOpen, bool& frontOpen,
                                                        bool& backOpen) {
    // The outputs are reset first, so whatever the caller passed in is lost and `edge` ends as the
    // number of true flags, 0 to 4.
    edge = 0;
    leftOpen = rightOpen = frontOpen = backOpen = false;
    const GameObject* centre = centerTransform ? centerTransform.get() : &transform();
    const auto* registry = transform().GetComponentInParent<PlatformsController>();
    const float length = registry ? registry->raycastSize : kDefaultProbe;
    const bool playing = IsPlaying(world());
    Physics& physics = world().System<Physics>();
    const std::array<Vec3, 4> dirs = {-centre->right(), centre->right(), centre->forward(),
                                      -centre->forward()};
    std::array<bool*, 4> flags = {&leftOpen, &rightOpen, &frontOpen, &backOpen};
    for (size_t i = 0; i < 4; ++i) {
        const auto hit = physics.Raycast(centre->position(), dirs[i], length, layers.value);
        if (!hit)
            continue;
        // A hit counts as open by default. During play, a hit object that carries this component
        // counts just when it is Unlocked; outside play the status is not consulted, so a locked
        // neighbour counts too.
        bool open = true;
        if (playing)
            if (const auto* u = hit->gameObject()->GetComponent<UnlockablePlatformController>())
                open = u->status == Status::Unlocked;
        if (open) {
            *flags[i] = true;
            ++edge;
        }
    }
}

void UnlockablePlatformController::SetModels() {
    // All markers go off before one is chosen, so repeated calls leave at most one of them on.
    for (const Ref<GameObject>* m : {&leftBuy, &rightBuy, &topBuy, &bottomBuy})
        if (*m)
            (*m)->SetActive(false);
    int32_t edge = 0;
    bool left = false, right = false, front = false, back = false;
    GetPlatformNeigbours(edge, left, right, front, back);
    // A side without a marker passes its turn on: with back and left open, bottomBuy shows, but if
    // bottomBuy is none, leftBuy does.
    if (back && bottomBuy)
        bottomBuy->SetActive(true);
    else if (front && topBuy)
        topBuy->SetActive(true);
    else if (left && leftBuy)
        leftBuy->SetActive(true);
    else if (right && rightBuy)
        rightBuy->SetActive(true);
}

void UnlockablePlatformController::RefreshAsNeighbour() {
    auto* tile = GetComponent<PlatformController>();
    auto* bridge = GetComponent<BridgeController>();
    // A bridge refits its colliders whatever its status, while a tile's corners and road are
    // touched only once it is unlocked. An unlocked object with both components is treated as a
    // tile.
    if (status != Status::Unlocked) {
        SetModels();
        if (bridge)
            bridge->SetColliders();
    } else if (tile) {
        tile->SetPlatformCorners();
        tile->SetRoadStatus(0, false);
    } else if (bridge) {
        bridge->SetColliders();
    }
}

void UnlockablePlatformController::CornerSet() {
    // Does nothing for a platform that has no PlatformsController above it.
    if (auto* registry = transform().GetComponentInParent<PlatformsController>())
        registry->SetGrass();
}

}  // namespace tw
