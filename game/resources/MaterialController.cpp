/*
 * Registers the item component and exposes its material; it has no behaviour here.
 */
#include "game/resources/MaterialController.h"

namespace tw {

void MaterialController::Reflect(TypeBuilder<MaterialController>& t) {
    t.Field("material", &MaterialController::material);
}
TW_REGISTER_COMPONENT(MaterialController)

}  // namespace tw
