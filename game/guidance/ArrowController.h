// A goal arrow that a guide shows and hands to the worker; a scene event hides it again.
#pragma once

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class ArrowController : public Component {
public:
    /// Takes the arrow off the worker's waiting missions and hides it.
    void HideArrow();

    static void Reflect(TypeBuilder<ArrowController>& t);
};

}  // namespace tw
