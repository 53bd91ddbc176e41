// Makes the start screen's tap-to-start label pulse while it is shown.
#pragma once

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Text.h"

namespace tw {

class MainUIController : public Component {
public:
    Ref<Text> tapToStartText;
    /// The running pulse, kept to stop it.
    Coroutine tapToStartCoroutine;

    static void Reflect(TypeBuilder<MainUIController>& t);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    Routine Pulse();
};

}  // namespace tw
