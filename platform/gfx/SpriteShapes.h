// The pictures of sprites, as simple vector shapes: each named shape is a few convex
// polygons in the unit square (u right, v up, counter-clockwise), each painted in one of
// the sprite's colours. Fills (progress bars, radial timers) clip the polygons. Headless,
// so shapes and fills can be checked without a window; the renderer maps the square onto
// the screen or into the world.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace tw {

struct ShapePolygon {
    enum class Paint : uint8_t { Main, Shade, Detail };
    /// Convex, counter-clockwise, inside [0, 1] x [0, 1].
    std::vector<Vec2> points;
    /// Main: the sprite's colour; Shade: that colour darkened; Detail: its detail colour.
    Paint paint = Paint::Main;
    /// One piece of a band cut into many (a ring): drawn without edge smoothing, which would
    /// show the cuts as seams.
    bool piece = false;
};

/// Appends the polygons of `shape` to `out`. An unknown name draws a rounded square and
/// returns false.
bool BuildShape(std::string_view shape, std::vector<ShapePolygon>& out);
/// Names BuildShape knows, joined by ", ".
std::string_view ShapeNames();

struct ShapeFill {
    enum class Kind : uint8_t { Horizontal, Vertical, Radial };
    Kind kind = Kind::Horizontal;
    /// Drawn part, 0..1: from the left, from the bottom, or clockwise from the top.
    float amount = 1;
};

/// Keeps only the filled part of every polygon; pieces may be split to stay convex.
void ClipToFill(std::vector<ShapePolygon>& polygons, ShapeFill fill);

/// Area of a polygon (positive for counter-clockwise).
float PolygonArea(const std::vector<Vec2>& points);

}  // namespace tw
