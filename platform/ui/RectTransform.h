// Where a UI element sits inside its parent's rectangle: a point of the parent (the anchor,
// 0..1 from its bottom-left), an offset from it in canvas units, a size and a pivot. The
// parent rectangle is that of the nearest ancestor with a RectTransform, or the whole canvas.
// Rectangles ignore the object's scale: a punch of an icon scales its drawing, not its layout.
#pragma once

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Rect.h"

namespace tw {

class RectTransform : public Component {
public:
    /// Point of the parent rectangle the element hangs from, 0..1 from its bottom-left.
    Vec2 anchor{0.5f, 0.5f};
    /// Offset of the pivot from the anchor, in canvas units (reference pixels).
    Vec2 anchoredPosition{0, 0};
    /// Width and height in canvas units.
    Vec2 size{100, 100};
    /// Point of this rectangle placed at anchor + anchoredPosition, 0..1 from its bottom-left.
    Vec2 pivot{0.5f, 0.5f};

    /// The rectangle in canvas units from the canvas's bottom-left. Without a canvas the
    /// parent rectangle is empty, at the origin.
    Rect CanvasRect() const;
    /// The rectangle in screen pixels from the bottom-left of the screen. Only for elements
    /// of a screen canvas: a world element's place on screen depends on the camera.
    Rect ScreenRect() const;
    /// The pivot in screen pixels from the bottom-left, z 0 (as Input::mousePosition).
    Vec3 ScreenPosition() const;

    static void Reflect(TypeBuilder<RectTransform>& t);
};

}  // namespace tw
