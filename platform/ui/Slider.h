// A UI slider (the loading bar): a value between a minimum and a maximum.
#pragma once

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Canvas.h"

namespace tw {

class Slider : public Component {
public:
    float minValue = 0;
    float maxValue = 1;
    /// Size in pixels at a 1920-pixel-high screen.
    Vec2 size{600, 40};
    Color fillColor{1, 1, 1, 1};
    Color backColor{0, 0, 0, 0.5f};

    /// Drawn in the world (a world canvas, or no canvas) rather than on the screen.
    bool worldSpace() const { return !InScreenCanvas(gameObject()); }
    float value() const { return value_; }
    /// Clamped to [minValue, maxValue].
    void SetValue(float v) { value_ = v < minValue ? minValue : (v > maxValue ? maxValue : v); }
    /// Value as a fraction of the range, 0..1.
    float normalizedValue() const {
        return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0;
    }

    static void Reflect(TypeBuilder<Slider>& t);

protected:
    // Joins the HUD's drawing list while enabled on an active object.
    void OnEnable() override;
    void OnDisable() override;

private:
    float value_ = 0;
    float initialValue_ = 0;  // the stored "value" field, applied through SetValue in Awake

protected:
    void Awake() override { SetValue(initialValue_); }
};

}  // namespace tw
