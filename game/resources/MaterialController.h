// The item component on every material object in the world (an output-pile product, an
// item on the carried stack, a corpse on a boat): tells which material the item is. The
// item belongs to the holder it is parented to and moves by re-parenting.
#pragma once

#include "game/state/RawMaterial.h"
#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class MaterialController : public Component {
public:
    /// The item's material: `type` is its ledger key, `height` the room it takes in a stack.
    const RawMaterial* material = nullptr;

    static void Reflect(TypeBuilder<MaterialController>& t);
};

}  // namespace tw
