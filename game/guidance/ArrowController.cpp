/*
 * Drops the arrow from the worker's waiting missions when a level and a worker exist, and switches
 * the arrow's object off whether or not they do.
 */
#include "game/guidance/ArrowController.h"

#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"

namespace tw {

void ArrowController::Reflect(TypeBuilder<ArrowController>& t) {
    t.Method("HideArrow", &ArrowController::HideArrow);
}
TW_REGISTER_COMPONENT(ArrowController)

void ArrowController::HideArrow() {
    if (LevelController* level = LevelController::instance.get())
        if (PlayerController* worker = level->playerController.get())
            worker->RemoveWaitingMission(&gameObject());
    gameObject().SetActive(false);
}

}  // namespace tw
