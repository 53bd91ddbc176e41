// Starts the attribution kit at the boot scene's first frame.
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class AttributionStarter : public Component {
public:
    /// The kit's app token. Left empty in level data: the token is a setting of the game
    /// (platform/kits KitSettings), used whenever the scene gives none.
    std::string YOUR_ANDROID_APP_TOKEN;
    /// Not used by the game.
    std::string YOUR_IOS_APP_TOKEN;

    static void Reflect(TypeBuilder<AttributionStarter>& t);

protected:
    void Start() override;
};

/// The object the kit lives on once started (the kit's own component).
class AttributionKitObject : public Component {
public:
    static void Reflect(TypeBuilder<AttributionKitObject>&) {}
    bool started = false;
};

}  // namespace tw
