/*
 * Turns a list of layer names into a bit mask.
 */
#include "game/player/LayerMask.h"

#include "platform/core/Layers.h"

namespace tw {

Status FieldCodec<LayerMask>::Read(const Json& j, LayerMask& v, LoadContext& ctx) {
    if (!j.is_array())
        return ctx.Fail("expected a list of layer names");
    uint32_t mask = 0;
    for (const Json& name : j) {
        if (!name.is_string())
            return ctx.Fail("expected a list of layer names");
        const int layer = NameToLayer(name.get<std::string>());
        if (layer < 0)
            return ctx.Fail("unknown layer " + QuoteText(name.get<std::string>()));
        // Layers 3 and 5 give 8 | 32 = 40; a repeated name changes nothing.
        mask |= 1u << layer;
    }
    // Assigned last, so a failed read leaves the old mask.
    v.value = mask;
    return {};
}

}  // namespace tw
