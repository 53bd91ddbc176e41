/*
 * Turns the worker's presence in a trigger volume into production calls on the parent machine.
 * Awake finds that machine, and the three trigger callbacks act only when Worker accepts the
 * collider. Entering hides the carried stack, leaving shows it again, and staying feeds the
 * machine at a limited rate.
 */
#include "game/production/SourceArea.h"

#include "game/player/PlayerController.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"

namespace tw {

void SourceArea::Reflect(TypeBuilder<SourceArea>& t) {
    t.Field("sourceDropDuration", &SourceArea::sourceDropDuration);
}
TW_REGISTER_COMPONENT(SourceArea)

void SourceArea::Awake() {
    machineController =
        Ref<MachineController>(gameObject().GetComponentInParent<MachineController>());
}

PlayerController* SourceArea::Worker(Collider& other) const {
    GameObject& body = other.gameObject();
    if (body.layer != NameToLayer("Player"))
        return nullptr;
    PlayerController* player = body.GetComponent<PlayerController>();
    return player && player->GatesOpen() ? player : nullptr;
}

void SourceArea::OnTriggerEnter(Collider& other) {
    if (PlayerController* player = Worker(other))
        player->ToggleStack(false);
}

void SourceArea::OnTriggerExit(Collider& other) {
    if (PlayerController* player = Worker(other))
        player->ToggleStack(true);
}

void SourceArea::OnTriggerStay(Collider& other) {
    if (!Worker(other))
        return;
    const double now = world().time();
    if (now <= lastProduceTime + sourceDropDuration)
        return;
    // Stamped before the machine check, so an attempt without a machine also starts the wait. With
    // the default, a drop at 10.0 allows the next after 10.1.
    lastProduceTime = static_cast<float>(now);
    if (machineController)
        machineController->StartProduction(other.gameObject().position());
}

}  // namespace tw
