// A picture named by level data ("sprites/Wood"): drawn as a simple vector shape in a colour,
// so the game needs no image files. Shared read-only once loaded.
#pragma once

#include <string>

#include "platform/core/Math.h"
#include "platform/scene/Reflect.h"

namespace tw {

struct Sprite {
    /// Shape the renderer draws: "circle", "square", "rounded", "log", "brick", "gem",
    /// "coffin", "tombstone", "coin", "body", "plank", "ring", "knob", ...
    std::string shape = "square";
    Color color{1, 1, 1, 1};
    /// Secondary colour for outlines and details.
    Color detail{0, 0, 0, 1};
    /// Short label drawn inside the shape where the shape alone is ambiguous.
    std::string label;

    /// A label is a mark or two drawn inside the icon, not a text.
    static constexpr size_t kMaxLabelBytes = 16;

    static void Reflect(RecordBuilder<Sprite>& b) {
        b.Field("shape", &Sprite::shape);
        b.Field("color", &Sprite::color);
        b.Field("detail", &Sprite::detail);
        b.Field("label", &Sprite::label);
    }
    /// Refuses at load what the HUD could only draw as a plain square or past the icon.
    Status Check(LoadContext& ctx) const;
};

/// The immediate-mode GUI draws textures; in this engine a texture is a sprite.
using Texture = Sprite;

}  // namespace tw
