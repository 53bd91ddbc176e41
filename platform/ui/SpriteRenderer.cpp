/*
 * Binds the names used in scene data to the renderer's members, so renaming a member alone leaves
 * stored scenes readable.
 */
#include "platform/ui/SpriteRenderer.h"

namespace tw {

void SpriteRenderer::Reflect(TypeBuilder<SpriteRenderer>& t) {
    t.Field("sprite", &SpriteRenderer::sprite);
    t.Field("color", &SpriteRenderer::color);
    t.Field("size", &SpriteRenderer::size);
    t.Field("sortingOrder", &SpriteRenderer::sortingOrder);
    t.Field("material", &SpriteRenderer::material);
}
TW_REGISTER_COMPONENT(SpriteRenderer)

}  // namespace tw
