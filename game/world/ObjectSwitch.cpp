/*
 * Registers Show and Hide by name so that scene events can call them.
 */
#include "game/world/ObjectSwitch.h"

namespace tw {

void ObjectSwitch::Reflect(TypeBuilder<ObjectSwitch>& t) {
    t.Method("Show", &ObjectSwitch::Show);
    t.Method("Hide", &ObjectSwitch::Hide);
}
TW_REGISTER_COMPONENT(ObjectSwitch)

}  // namespace tw
