// The HUD's drawables: every text, image, slider and sprite renderer that is enabled on an
// active object. They join and leave as they are enabled and disabled, so drawing a frame's
// HUD never walks the scene.
#pragma once

#include <cstdint>
#include <unordered_map>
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
    // Takes out the entries removed since the last call.
    void Sweep();
    void Reindex();

    std::vector<Entry> entries_;
    // Per entry: its component's creation order, and whether it is still shown. A hidden
    // entry is left in the list until the next read: a scene's start hides and shows
    // thousands of labels, and taking each out at once would move the rest of the list each
    // time. A hidden entry's pointer is never followed: its component may be gone already.
    std::vector<uint64_t> orders_;
    std::vector<char> shown_;
    // Where each component's entry is, hidden or not.
    std::unordered_map<const Component*, size_t> at_;
    size_t hidden_ = 0;
    uint64_t newest_ = 0;  // the highest creation order added since the list was last sorted
    bool sorted_ = true;
};

}  // namespace tw
