#include "game/traffic/GameArea.h"

namespace tw {
TW_REGISTER_COMPONENT(GameArea)
}  // namespace tw
