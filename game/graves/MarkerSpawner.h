// Spawns a floating marker that credits a set amount of one material: a level-design hook
// for scene events (a trigger entered, a button pressed) that should pay the player.
#pragma once

#include "game/state/RawMaterial.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/scene/Reflect.h"

namespace tw {

class MarkerSpawner : public Component {
public:
    /// Template carrying an OnePointController.
    const Template* marker = nullptr;
    const RawMaterial* material = nullptr;
    int32_t amount = 1;
    /// Where the marker starts, relative to this object's position, world units.
    Vec3 offset{0, 1, 0};
    /// Raised when a marker spawned here has put its amount in the ledger.
    Event OnCredited;

    /// Spawns one marker under this object and starts it here, so it stops with us.
    void Spawn();

    static void Reflect(TypeBuilder<MarkerSpawner>& t);
};

}  // namespace tw
