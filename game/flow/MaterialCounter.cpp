/*
 * Registers the counter's fields for level data; UIController::GatherCounters copies their values
 * once, if its own list is empty.
 */
#include "game/flow/MaterialCounter.h"

namespace tw {

void MaterialCounter::Reflect(TypeBuilder<MaterialCounter>& t) {
    t.Field("type", &MaterialCounter::type);
    t.Field("text", &MaterialCounter::text);
    t.Field("Icon", &MaterialCounter::Icon);
    t.Field("showAtZero", &MaterialCounter::showAtZero);
    t.Field("waitsForGain", &MaterialCounter::waitsForGain);
}
TW_REGISTER_COMPONENT(MaterialCounter)

}  // namespace tw
