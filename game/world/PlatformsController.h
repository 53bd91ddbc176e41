// Tile registry on the common ancestor of the island's tiles: resolves every unlockable
// once when the scene starts, holds the length of every neighbour probe, and sets the
// corner grass where four tiles meet.
#pragma once

#include <vector>

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class PlatformController;
class UnlockableController;

class PlatformsController : public Component {
public:
    // --- Level data ---------------------------------------------------------------------
    /// Hide the key labels of the unlockables at edit time.
    bool disablePlatformNames = true;
    /// Length of every neighbour probe of the tiles, bridges and unlockables.
    float raycastSize = 15;

    // --- Run time -----------------------------------------------------------------------
    /// Every active tile below the registry, in hierarchy order.
    std::vector<PlatformController*> sortedPlatforms;
    /// Every active unlockable below the registry, in hierarchy order.
    std::vector<UnlockableController*> unlockableControllers;

    /// Corner grass and hole turn of every tile that shows a model. Only the tiles whose
    /// neighbourhood changed since the last call are probed again; the result is the same
    /// as re-probing every tile.
    void SetGrass();
    /// The grass of every tile that shows a model, probed anew (the reference the
    /// incremental SetGrass is checked against).
    void SetGrassAll();
    /// Marks the tiles around `tile` for the next SetGrass (a look changed there).
    void MarkGrassDirty(PlatformController& tile);

    static void Reflect(TypeBuilder<PlatformsController>& t);

protected:
    void Awake() override;

private:
    void SetGrassOf(PlatformController& tile);
    std::vector<PlatformController*> dirty_;
    bool allDirty_ = true;
};

}  // namespace tw
