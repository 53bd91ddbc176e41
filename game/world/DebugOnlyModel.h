// A model that only the developer sees: its renderers draw while the debug panel is open
// (tile walls, which the player must never see but a designer wants to check).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class DebugOnlyModel : public Component {
public:
    static void Reflect(TypeBuilder<DebugOnlyModel>& t);

protected:
    void Awake() override { Apply(); }
    // An enabled model is on its world's list; the list looks at the panel once a frame for
    // all of them (an island has thousands of walls) and passes the change on.
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class DebugOnlyModels;
    void Apply();
    int shown_ = -1;
    size_t slot_ = SIZE_MAX;  // place on the world's list while enabled
};

}  // namespace tw
