// One HUD counter's own level data, on its plate in the HUD: the material it shows and its
// icon and number. A UIController whose scene lists no counters takes these, in tree order,
// so the counters are set up once in the HUD template rather than in every scene.
#pragma once

#include "game/state/RawMaterial.h"
#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Text.h"

namespace tw {

class MaterialCounter : public Component {
public:
    const RawMaterial* type = nullptr;
    Ref<Text> text;
    Ref<GameObject> Icon;
    /// Shown at a zero count too.
    bool showAtZero = false;
    /// Shown only once the count has risen during play: what the level hands out at the
    /// start (the corpses lying at the locked coffin workshop) is not yet the player's.
    bool waitsForGain = false;

    static void Reflect(TypeBuilder<MaterialCounter>& t);
};

}  // namespace tw
