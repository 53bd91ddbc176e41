#include "game/world/PlatformsController.h"

namespace tw {

void PlatformsController::Reflect(TypeBuilder<PlatformsController>& t) {
    t.Field("disablePlatformNames", &PlatformsController::disablePlatformNames);
    t.Field("raycastSize", &PlatformsController::raycastSize);
    t.Method("SetGrass", &PlatformsController::SetGrass);
}
TW_REGISTER_COMPONENT(PlatformsController)

void PlatformsController::Awake() {}
void PlatformsController::SetGrass() {}
void PlatformsController::SetGrassAll() {}
void PlatformsController::MarkGrassDirty(PlatformController&) {}
void PlatformsController::SetGrassOf(PlatformController&) {}

}  // namespace tw
