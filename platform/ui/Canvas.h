// The root of a group of UI elements. A screen canvas lays its elements out on the screen,
// scaled from a reference resolution so a layout made for 1080 x 1920 fits any phone; a world
// canvas is a flat panel in the scene (machine signs, price tags) placed by its object.
#pragma once

#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class Canvas : public Component {
public:
    enum class RenderMode : int32_t { ScreenSpace, WorldSpace };

    RenderMode renderMode = RenderMode::ScreenSpace;
    /// Screen canvases: the layout's design size in pixels. World canvases: the panel's size
    /// in canvas units, centred on the canvas object.
    Vec2 referenceResolution{1080, 1920};
    /// Screen canvases: 0 scales with the screen width, 1 with its height; between, a
    /// geometric blend of the two.
    float matchWidthOrHeight = 1;
    /// World canvases: world units per canvas unit (0.01: 100 units to a metre).
    float worldScale = 0.01f;
    /// Drawing order among canvases, lower first.
    int sortingOrder = 0;

    /// Screen pixels per canvas unit for a screen canvas (1 at the reference resolution);
    /// 1 for a world canvas.
    float scaleFactor() const;
    /// The canvas's extent in canvas units: the screen divided by scaleFactor() for a screen
    /// canvas, referenceResolution for a world canvas.
    Vec2 size() const;
    bool screenSpace() const { return renderMode == RenderMode::ScreenSpace; }
    /// A point of a world canvas, in canvas units from its bottom-left, in world space.
    Vec3 CanvasToWorld(Vec2 canvasPoint) const;

    static void Reflect(TypeBuilder<Canvas>& t);
};

/// The canvas an element belongs to: the nearest Canvas on `obj` or its ancestors, or null.
Canvas* FindCanvas(const GameObject& obj);
/// True when `obj` belongs to a screen canvas; anything else is drawn in the world.
bool InScreenCanvas(const GameObject& obj);

}  // namespace tw

TW_ENUM_NAMES(tw::Canvas::RenderMode, {"ScreenSpace", tw::Canvas::RenderMode::ScreenSpace},
              {"WorldSpace", tw::Canvas::RenderMode::WorldSpace})
