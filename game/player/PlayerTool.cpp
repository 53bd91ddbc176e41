/*
 * On trigger entry, calls MineOneMaterial once on an ore node, provided the window is open, the
 * node is on the "Mine" layer and its tool type matches.
 */
#include "game/player/PlayerTool.h"

#include "platform/core/Layers.h"
#include "platform/physics/Collider.h"

namespace tw {

void PlayerTool::Reflect(TypeBuilder<PlayerTool>& t) {
    t.Field("toolType", &PlayerTool::toolType);
    t.Field("hitting", &PlayerTool::hitting);
}
TW_REGISTER_COMPONENT(PlayerTool)

void PlayerTool::Awake() {
    // Brings the colliders in line with the loaded flag, so a closed window starts with its
    // triggers disabled.
    SetHitting(hitting);
}

void PlayerTool::SetHitting(bool value) {
    hitting = value;
    for (const auto& c : gameObject().components())
        if (auto* collider = dynamic_cast<Collider*>(c.get()); collider && collider->isTrigger)
            collider->SetEnabled(value);
}

void PlayerTool::OnTriggerEnter(Collider& other) {
    if (!hitting || !other.isTrigger)
        return;
    GameObject& node = other.gameObject();
    if (node.layer != NameToLayer("Mine"))
        return;
    OreController* ore = node.GetComponent<OreController>();
    if (ore && ore->toolType == toolType)
        ore->MineOneMaterial();
}

}  // namespace tw
