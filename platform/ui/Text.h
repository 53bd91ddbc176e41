// A text label, on the screen (inside a screen canvas, placed by its RectTransform) or in the
// world (projected from its object's position).
#pragma once

#include <string>

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Canvas.h"

namespace tw {

class Text : public Component {
public:
    std::string text;
    Color color{1, 1, 1, 1};
    /// Height of a line in pixels at a 1920-pixel-high screen; scaled with the window.
    float fontSize = 48;
    /// Horizontal alignment: -1 left, 0 centre, 1 right of the object's position.
    int alignment = 0;
    /// Screen texts with a RectTransform: lines break between words at the rectangle's width
    /// and the text hangs from its top-left corner, so a long message keeps its place as it
    /// grows (alignment is then ignored).
    bool wrap = false;

    /// Drawn in the world (a world canvas, or no canvas) rather than on the screen.
    bool worldSpace() const { return !InScreenCanvas(gameObject()); }
    /// Opacity, 0..1 (the colour's alpha).
    float alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }

    static void Reflect(TypeBuilder<Text>& t);

protected:
    // Joins the HUD's drawing list while enabled on an active object.
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace tw
