// Turns its own object on or off from a scene event, for level data that must hide or show
// something when another object opens (the start tile's coins leave with the chest they pay
// for, whether it opens now or was opened in an earlier game).
#pragma once

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class ObjectSwitch : public Component {
public:
    void Show() { gameObject().SetActive(true); }
    void Hide() { gameObject().SetActive(false); }

    static void Reflect(TypeBuilder<ObjectSwitch>& t);
};

}  // namespace tw
