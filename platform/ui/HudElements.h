// The HUD's drawables: every text, image, slider and sprite renderer that is enabled on an
// active object. They join and leave as they are enabled and disabled, so drawing a frame's
// HUD never walks the scene.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/World.h"

namespace tw {

class Text;
class Image;
class Slider;
class SpriteRenderer;

class HudElements : public WorldSystem {
public:
    enum class Kind : uint8_t { Text, Image, Slider, Sprite };
    struct Entry {
        Component* component;
        Kind kind;
    };

    explicit HudElements(World&) {}

    /// Live elements in creation order, which is the tree order of loaded and instantiated
    /// objects: equal sorting orders draw as the level data lists them.
    const std::vector<Entry>& elements();

    void Add(Component& c, Kind kind);
    void Remove(Component& c);

private:
    std::vector<Entry> entries_;
    bool sorted_ = true;
};

}  // namespace tw
