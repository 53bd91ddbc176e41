/*
 * Works out where an element lies by climbing the object tree: CanvasRect asks ParentRect, which
 * calls CanvasRect on the nearest ancestor that has one, until a canvas or the root ends the
 * climb. Nothing is cached, so each call walks the chain again and sees the current fields.
 * ScreenRect and ScreenPosition scale that result to pixels.
 */
#include "platform/ui/RectTransform.h"

#include <cassert>

#include "platform/ui/Canvas.h"

namespace tw {

namespace {

// The rectangle an element on `obj` lays itself out in, in canvas units.
Rect ParentRect(const GameObject& obj) {
    for (const GameObject* o = obj.parent(); o; o = o->parent()) {
        if (const Canvas* c = o->GetComponent<Canvas>()) {
            const Vec2 s = c->size();
            return Rect{0, 0, s.x, s.y};
        }
        if (const RectTransform* r = o->GetComponent<RectTransform>())
            return r->CanvasRect();
    }
    return Rect{};
}

}  // namespace

Rect RectTransform::CanvasRect() const {
    // An element on the canvas's own object covers the canvas.
    if (const Canvas* c = gameObject().GetComponent<Canvas>()) {
        const Vec2 s = c->size();
        return Rect{0, 0, s.x, s.y};
    }
    const Rect parent = ParentRect(gameObject());
    // In a 1000 x 2000 parent at the origin, the default fields with anchoredPosition (0, 100) put
    // the pivot at (500, 1100) and the corner at (450, 1050).
    const Vec2 pivotAt = parent.min() + anchor * parent.size() + anchoredPosition;
    const Vec2 min = pivotAt - pivot * size;
    return Rect{min.x, min.y, size.x, size.y};
}

Rect RectTransform::ScreenRect() const {
    const Canvas* c = FindCanvas(gameObject());
    assert(c && c->screenSpace() &&
           "RectTransform::ScreenRect outside a screen canvas; project its world position "
           "with the camera instead");
    // With asserts compiled out, an element without a canvas gets its rectangle unscaled instead
    // of a null dereference.
    if (!c)
        return CanvasRect();
    const float s = c->scaleFactor();
    const Rect r = CanvasRect();
    return Rect{r.x * s, r.y * s, r.width * s, r.height * s};
}

Vec3 RectTransform::ScreenPosition() const {
    const Rect r = ScreenRect();
    return Vec3(r.min() + pivot * r.size(), 0);
}

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("anchor", &RectTransform::anchor);
    t.Field("anchoredPosition", &RectTransform::anchoredPosition);
    t.Field("size", &RectTransform::size);
    t.Field("pivot", &RectTransform::pivot);
}
TW_REGISTER_COMPONENT(RectTransform)

}  // namespace tw
