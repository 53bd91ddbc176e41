// Marks the area of the island that the game is played on; level data finds it by type.
#pragma once

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class GameArea : public Component {
public:
    static void Reflect(TypeBuilder<GameArea>&) {}
};

}  // namespace tw
