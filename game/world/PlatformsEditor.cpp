/*
 * Gathers the tiles and unlockables below it and drives them in order: keys first, then markers,
 * then each tile's shape, road and hole.
 */
#include "game/world/PlatformsEditor.h"

#include "game/guidance/GuidanceItemController.h"
#include "game/world/EditTime.h"
#include "game/world/PlatformController.h"
#include "game/world/UnlockablePlatformController.h"

namespace tw {

void PlatformsEditor::Reflect(TypeBuilder<PlatformsEditor>& t) {
    t.Field("editMode", &PlatformsEditor::editMode);
    t.Method("SetPlatforms", &PlatformsEditor::SetPlatforms);
}
TW_REGISTER_COMPONENT(PlatformsEditor)

void PlatformsEditor::Start() {
    SetPlatforms();
}

void PlatformsEditor::Update() {
    if (editMode && !IsPlaying(world()))
        SetPlatforms();
}

void PlatformsEditor::SetPlatforms() {
    sortedPlatforms = gameObject().GetComponentsInChildren<PlatformController>(true);
    unlockablePlatforms = gameObject().GetComponentsInChildren<UnlockablePlatformController>(true);
    unlockableControllers = gameObject().GetComponentsInChildren<UnlockableController>(true);

    // The number counts inactive unlockables too, so inserting one in the hierarchy shifts the key
    // of each one after it.
    for (size_t i = 0; i < unlockableControllers.size(); ++i)
        unlockableControllers[i]->SetKey("", static_cast<int32_t>(i));
    for (UnlockablePlatformController* u : unlockablePlatforms)
        u->SetModels();
    for (PlatformController* tile : sortedPlatforms) {
        tile->SetPlatformCorners();
        tile->SetRoadStatus(0, false);
        // Valid only after SetPlatformCorners, which chooses the model and may leave the tile
        // without one.
        if (tile->selectedModel)
            tile->RotateHole(tile->selectedModel.get());
    }
}

}  // namespace tw
