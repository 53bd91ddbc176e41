// A UI picture: a sprite in a colour, partly drawn according to its fill amount (progress
// bars, radial timers).
#pragma once

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Sprite.h"

namespace tw {

class Image : public Component {
public:
    enum class FillMethod : int32_t { Horizontal, Vertical, Radial360 };

    const Sprite* sprite = nullptr;
    Color color{1, 1, 1, 1};
    /// Drawn part, 0..1; always clamped.
    float fillAmount = 1;
    FillMethod fillMethod = FillMethod::Horizontal;
    /// Size in pixels at a 1920-pixel-high screen (screen canvas) or world units / 100. A
    /// RectTransform on the object gives the size instead.
    Vec2 size{100, 100};

    void SetFillAmount(float f) { fillAmount = Clamp01(f); }
    /// Drawn in the world (a world canvas, or no canvas) rather than on the screen.
    bool worldSpace() const { return !InScreenCanvas(gameObject()); }

    static void Reflect(TypeBuilder<Image>& t);

protected:
    // Joins the HUD's drawing list while enabled on an active object.
    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace tw

TW_ENUM_NAMES(tw::Image::FillMethod, {"Horizontal", tw::Image::FillMethod::Horizontal},
              {"Vertical", tw::Image::FillMethod::Vertical},
              {"Radial360", tw::Image::FillMethod::Radial360})
