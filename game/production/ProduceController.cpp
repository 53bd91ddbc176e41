/*
 * Keeps a pile's items in landing order and hands them to a player who stays in its trigger,
 * newest first and one at a time. The list also supplies the height at which a machine sets its
 * next item.
 */
#include "game/production/ProduceController.h"

#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"
#include "platform/core/Layers.h"
#include "platform/core/World.h"
#include "platform/physics/Collider.h"

namespace tw {

void ProduceController::Reflect(TypeBuilder<ProduceController>& t) {
    t.Field("stackDuration", &ProduceController::stackDuration);
    t.Field("OnPickItem", &ProduceController::OnPickItem);
}
TW_REGISTER_COMPONENT(ProduceController)

void ProduceController::AddMaterial(MaterialController* item) {
    if (item)
        materialControllers.emplace_back(item);
}

float ProduceController::GetProductsTopPoint() const {
    float sum = 0;
    // Destroyed items and items without a material add nothing; an empty pile gives 0.
    for (const auto& m : materialControllers)
        if (m && m->material)
            sum += m->material->height;
    return sum;
}

void ProduceController::OnTriggerStay(Collider& other) {
    GameObject& body = other.gameObject();
    if (body.layer != NameToLayer("Player"))
        return;
    PlayerController* player = body.GetComponent<PlayerController>();
    if (!player || !player->GatesOpen())
        return;
    const double now = world().time();
    if (now <= lastStackTime + stackDuration)
        return;
    // Set before the pick is tried, so an empty pile or a refused item also waits out
    // stackDuration.
    lastStackTime = static_cast<float>(now);
    OnPickItem.Invoke();
    // Items removed by something else (a scene change of their own) drop out of the list.
    std::erase_if(materialControllers, [](const Ref<MaterialController>& m) { return !m; });
    if (materialControllers.empty())
        return;
    // The item leaves the list only once the player has taken it; otherwise it stays on top.
    if (player->StackMaterial(materialControllers.back().get()))
        materialControllers.pop_back();
}

}  // namespace tw
