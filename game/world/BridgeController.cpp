#include "game/world/BridgeController.h"

namespace tw {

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

void BridgeController::SetColliders() {}

}  // namespace tw
