// The game's models, built in code from boxes, cylinders, cones and spheres so that no art
// files are needed. Headless: tests and benchmarks read the same vertex data the renderer
// uploads.
//
// Conventions of every model:
//   - world units, left-handed, y up, +z forward;
//   - the primitives ("box", "cylinder", "cone", "sphere") fill the unit cube centred on the
//     origin; "tile" is a 1 x 1 slab whose top face lies at y = 0; composite models
//     ("tree", "worker", ...) stand on y = 0 with their pivot at the centre of their base;
//   - flat shading: the three corners of a triangle carry that triangle's normal;
//   - front faces wind clockwise seen from outside, so normal = cross(b - a, c - a).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"

namespace tw {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
    /// Colour of this part: rgb multiplies the renderer's colour when a = 1 (the part takes
    /// the renderer's material); rgb is the part's own fixed colour when a = 0.
    Vec4 tint{1, 1, 1, 1};
    /// Offset of blend shape 0 at full weight (100); zero for models without one.
    Vec3 blendDelta{0};
};

struct MeshData {
    std::string name;
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> indices;
    /// Every edge is shared by exactly two triangles (a solid); false for open shapes such
    /// as the grave's ground piece.
    bool closed = true;
    bool hasBlendShape = false;
    Vec3 boundsMin{0};
    Vec3 boundsMax{0};

    size_t triangleCount() const { return indices.size() / 3; }
};

/// Builds triangles with flat normals; shapes are added through a transform so parts of a
/// composite model can be placed, scaled and turned.
class MeshBuilder {
public:
    explicit MeshBuilder(std::string name) { mesh_.name = std::move(name); }

    /// Transform applied to the points of shapes added next (identity by default).
    void SetTransform(const Mat4& m) { transform_ = m; }
    /// Part colour for shapes added next (see MeshVertex::tint).
    void SetTint(Vec4 tint) { tint_ = tint; }
    /// Takes the renderer's colour, scaled by `shade` (1 = as given, 0.7 = darker).
    void UseMaterial(float shade = 1) { tint_ = Vec4(shade, shade, shade, 1); }
    /// Uses a fixed colour whatever the renderer's colour.
    void UseFixed(Color c) { tint_ = Vec4(c.r, c.g, c.b, 0); }

    /// One triangle, clockwise seen from its front. Deltas give blend shape 0 at weight 100.
    void Triangle(Vec3 a, Vec3 b, Vec3 c, Vec3 da = Vec3(0), Vec3 db = Vec3(0), Vec3 dc = Vec3(0));
    /// A planar quad a-b-c-d, clockwise seen from its front.
    void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 da = Vec3(0), Vec3 db = Vec3(0),
              Vec3 dc = Vec3(0), Vec3 dd = Vec3(0));

    /// One level of a stacked solid: a convex outline in the xz plane (counter-clockwise
    /// seen from +y, x right and z up on the page) at height y.
    struct Level {
        std::vector<Vec2> outline;
        float y;
    };
    /// Solid through two or more levels of equal corner count, capped at both ends; the
    /// levels rise with y.
    void Stack(const std::vector<Level>& levels);
    /// Prism of a convex outline from y0 to y1.
    void Prism(const std::vector<Vec2>& outline, float y0, float y1) {
        Stack({{outline, y0}, {outline, y1}});
    }
    /// The upward face of a convex outline at height y, with nothing under it.
    void TopFace(const std::vector<Vec2>& outline, float y);
    /// Pyramid over a convex outline at y0 up to an apex at (0, y1, 0).
    void Pyramid(const std::vector<Vec2>& outline, float y0, float y1);
    /// Axis-aligned box with the given centre and size.
    void Box(Vec3 centre, Vec3 size);
    /// Upright cylinder (n sides) standing on `base`.
    void Cylinder(Vec3 base, float radius, float height, int sides);
    /// Upright cone standing on `base`.
    void Cone(Vec3 base, float radius, float height, int sides);
    /// Faceted sphere (latitude/longitude), centre and radius.
    void Sphere(Vec3 centre, float radius, int rings, int segments);

    void SetOpen() { mesh_.closed = false; }
    MeshData Finish();

private:
    Vec3 Apply(Vec3 p) const { return Vec3(transform_ * Vec4(p, 1)); }
    Vec3 ApplyDir(Vec3 d) const { return Vec3(transform_ * Vec4(d, 0)); }

    MeshData mesh_;
    Mat4 transform_{1};
    Vec4 tint_{1, 1, 1, 1};
};

/// Regular polygon of n corners and the given radius, counter-clockwise seen from +y.
std::vector<Vec2> RegularPolygon(int n, float radius, float phaseDegrees = 0);
/// Rectangle of half sizes hx, hz with corners rounded by `radius` (`steps` per corner).
std::vector<Vec2> RoundedRect(float hx, float hz, float radius, int steps);

using ModelBuildFn = void (*)(MeshBuilder&);

/// Adds a model that the library builds with the others on first use. Meant for static
/// registrars in the files that define a subsystem's models:
///     const bool registered = RegisterModel("grass", BuildGrass);
/// Names must be unique across the library.
bool RegisterModel(const char* name, ModelBuildFn build);

/// Every model the level data may name, built once on first use and shared read-only.
class MeshLibrary {
public:
    static const MeshLibrary& Instance();

    /// Index of a model, or -1 for a name that is not a model.
    int Find(std::string_view name) const;
    /// The model at an index returned by Find; valid for the life of the program.
    const MeshData& Get(int index) const { return meshes_[static_cast<size_t>(index)]; }
    size_t size() const { return meshes_.size(); }
    /// Names of all models in index order, joined by ", " (for messages).
    const std::string& NameList() const { return nameList_; }

private:
    MeshLibrary();
    std::vector<MeshData> meshes_;
    std::string nameList_;
};

}  // namespace tw
