// A sprite drawn flat in the world at its object's transform (price-tag icons, the payment
// area's radial fill), tinted by its colour and drawn with its own material.
#pragma once

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/MaterialInstance.h"
#include "platform/ui/Sprite.h"

namespace tw {

class SpriteRenderer : public Component {
public:
    const Sprite* sprite = nullptr;
    /// Multiplies the sprite's colours.
    Color color{1, 1, 1, 1};
    /// Width and height in world units before the object's scale.
    Vec2 size{1, 1};
    /// Drawing order among overlapping sprites, lower first.
    int sortingOrder = 0;
    /// This renderer's own material; changing it changes no other renderer.
    MaterialInstance material;

    static void Reflect(TypeBuilder<SpriteRenderer>& t);

protected:
    // Joins the HUD's drawing list while enabled on an active object.
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace tw
