// The layout pass over the island: keys every unlockable by its place in the hierarchy,
// shows the purchase markers, and picks every tile's model, walls and road pieces and turns
// its hole. Runs once at the component's first frame; the layout tool runs it over a scene
// file at edit time and writes the result back.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class PlatformController;
class UnlockablePlatformController;
class UnlockableController;

class PlatformsEditor : public Component {
public:
    // --- Filled by the pass (inactive objects included, hierarchy order) ---------------
    std::vector<PlatformController*> sortedPlatforms;
    std::vector<UnlockablePlatformController*> unlockablePlatforms;
    std::vector<UnlockableController*> unlockableControllers;

    // --- Level data ---------------------------------------------------------------------
    /// Run the pass on every frame of an edit-time session (the game never does).
    bool editMode = false;

    void SetPlatforms();

    static void Reflect(TypeBuilder<PlatformsEditor>& t);

protected:
    void Start() override;
    void Update() override;
};

}  // namespace tw
