// A model that only the developer sees: its renderers draw while the debug panel is open
// (tile walls, which the player must never see but a designer wants to check).
#pragma once

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class DebugOnlyModel : public Component {
public:
    static void Reflect(TypeBuilder<DebugOnlyModel>& t);

protected:
    void Awake() override { Apply(); }
    void LateUpdate() override { Apply(); }

private:
    void Apply();
    int shown_ = -1;
};

}  // namespace tw
