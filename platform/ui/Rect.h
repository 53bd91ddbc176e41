// An axis-aligned rectangle in pixels. Which corner (x, y) is depends on the user: layout
// rectangles (RectTransform) measure from the bottom-left of the screen, the immediate-mode
// GUI from the top-left.
#pragma once

#include "platform/core/Math.h"

namespace tw {

struct Rect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    Vec2 min() const { return {x, y}; }
    Vec2 max() const { return {x + width, y + height}; }
    Vec2 size() const { return {width, height}; }
    Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    /// Inside or on the edge.
    bool Contains(Vec2 p) const {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
    bool operator==(const Rect&) const = default;
};

}  // namespace tw
