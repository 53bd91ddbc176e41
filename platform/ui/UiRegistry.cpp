// Scene-data registration of the UI elements.
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace tw {

// Opacity has no entry of its own: alpha() and SetAlpha() work on color.a, so it is stored with
// the colour.
void Text::Reflect(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text);
    t.Field("color", &Text::color);
    t.Field("fontSize", &Text::fontSize);
    t.Field("alignment", &Text::alignment);
    t.Field("wrap", &Text::wrap);
}
TW_REGISTER_COMPONENT(Text)

void Image::Reflect(TypeBuilder<Image>& t) {
    t.Field("sprite", &Image::sprite);
    t.Field("color", &Image::color);
    t.Field("fillAmount", &Image::fillAmount);
    t.Field("fillMethod", &Image::fillMethod);
    t.Field("size", &Image::size);
}
TW_REGISTER_COMPONENT(Image)

void Slider::Reflect(TypeBuilder<Slider>& t) {
    t.Field("minValue", &Slider::minValue);
    t.Field("maxValue", &Slider::maxValue);
    // Read into a holding member because clamping needs both bounds in place: with a range of 0 to
    // 10, a stored 7 clamped against the default maximum of 1 would end up as 1.
    t.Field("value", &Slider::initialValue_);
    t.Field("size", &Slider::size);
    t.Field("fillColor", &Slider::fillColor);
    t.Field("backColor", &Slider::backColor);
}
TW_REGISTER_COMPONENT(Slider)

}  // namespace tw
