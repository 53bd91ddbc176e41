/*
 * Validates a sprite by building its shape once and dropping the polygons, then bounding the label
 * in bytes, not characters.
 */
#include "platform/ui/Sprite.h"

#include <vector>

#include "platform/gfx/SpriteShapes.h"

namespace tw {

Status Sprite::Check(LoadContext& ctx) const {
    const std::string base = ctx.where().field;
    std::vector<ShapePolygon> polygons;
    if (!BuildShape(shape, polygons)) {
        ctx.where().field = "shape";
        return ctx.Fail("unknown shape " + QuoteText(shape) +
                        " (one of: " + std::string(ShapeNames()) + ")");
    }
    if (label.size() > kMaxLabelBytes) {
        ctx.where().field = "label";
        return ctx.Fail("a label of " + std::to_string(label.size()) + " bytes, more than the " +
                        std::to_string(kMaxLabelBytes) + " allowed");
    }
    // Put back only on success; a failure returns with the field still naming the bad member.
    ctx.where().field = base;
    return {};
}

}  // namespace tw
