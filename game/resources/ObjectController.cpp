/*
 * Registers Pick by name; the picked flag itself is not exposed.
 */
#include "game/resources/ObjectController.h"

namespace tw {

void ObjectController::Reflect(TypeBuilder<ObjectController>& t) {
    t.Method("Pick", &ObjectController::Pick);
}
TW_REGISTER_COMPONENT(ObjectController)

}  // namespace tw
