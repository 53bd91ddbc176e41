// Records whether an object on layer "PickableObject" has been picked by a tap. Set once,
// never cleared: a tap over a picked object passes on to the next object hit.
#pragma once

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class ObjectController : public Component {
public:
    bool picked = false;

    bool IsPicked() const { return picked; }
    void Pick() { picked = true; }

    static void Reflect(TypeBuilder<ObjectController>& t);
};

}  // namespace tw
