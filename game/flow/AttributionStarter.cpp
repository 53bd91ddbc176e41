/*
 * Builds the attribution kit's configuration when the component starts, taking the token from the
 * scene or else from the kit settings, then creates a host object and starts the kit.
 */
#include "game/flow/AttributionStarter.h"

#include "platform/core/World.h"
#include "platform/kits/Kits.h"

namespace tw {

void AttributionStarter::Reflect(TypeBuilder<AttributionStarter>& t) {
    t.Field("YOUR_ANDROID_APP_TOKEN", &AttributionStarter::YOUR_ANDROID_APP_TOKEN);
    t.Field("YOUR_IOS_APP_TOKEN", &AttributionStarter::YOUR_IOS_APP_TOKEN);
}
TW_REGISTER_COMPONENT(AttributionStarter)
TW_REGISTER_COMPONENT(AttributionKitObject)

void AttributionStarter::Start() {
    Kits& kits = world().System<Kits>();
    AttributionConfig config;
    // A token set in the scene wins over the one in the settings.
    config.appToken = YOUR_ANDROID_APP_TOKEN.empty() ? kits.settings().attributionAppToken
                                                     : YOUR_ANDROID_APP_TOKEN;
    config.environment = "production";
    config.allowSuppressLogLevel = true;
    config.logLevel = "info";
    config.sendInBackground = true;
    GameObject& host = world().CreateObject("Attribution");
    // The host is marked started before the kit's own Start is called, whatever that call does.
    host.AddComponent<AttributionKitObject>().started = true;
    kits.attribution().Start(config);
}

}  // namespace tw
