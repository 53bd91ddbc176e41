// Where the main pass has to read the shadow map. Reading it is most of what a pixel costs
// on a phone or a CPU rasteriser, and most of what the screen shows lies where no caster's
// shadow can fall. So each model drawn is either read in whole, or not at all, or (a wide
// flat one: a tile, its grass, the sea) drawn without the read and then again, with it, in
// the pieces across x and z where a shadow can fall. Nothing here touches the GPU: the plan is
// tested headless.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/Math.h"

namespace tw {

struct MeshData;

/// A box in world space.
struct WorldBox {
    Vec3 min{0}, max{0};

    bool operator==(const WorldBox&) const = default;
    bool Overlaps(const WorldBox& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y &&
               min.z <= o.max.z && o.min.z <= max.z;
    }
};

/// The world box around a mesh placed by `model` (its blend shape included).
WorldBox PlacedBox(const MeshData& mesh, const Mat4& model);

/// Wide and flat, like a tile or the sea: from above it hides whatever lies under it, so
/// its own shadow shows only past its sides.
bool IsSlab(const WorldBox& box);

/// Most boxes ShadowReach gives.
constexpr int kMostReach = 6;
/// The boxes a shadow of something inside `caster` can fall in, with sunlight travelling
/// along `lightDirection` and nothing drawn below the height `floor`: the caster's box and
/// all it sweeps along the light; for a slab only what it sweeps past its sides and under
/// its corners. `pad` widens them across, for the shadow filter's reach. Returns how many.
int ShadowReach(const WorldBox& caster, Vec3 lightDirection, float floor, float pad,
                WorldBox out[kMostReach]);

/// A shadow of something inside the caster `caster`, falling inside `reach`, can darken
/// part of `receiver`. A receiver that is also a caster has the same box in both roles.
bool CanShade(const WorldBox& caster, const WorldBox& reach, const WorldBox& receiver);

/// One receiver, or the part of it across x and z inside `clip` (min x, min z, max x,
/// max z), drawn with the shadow map read or without it.
struct ShadePiece {
    uint32_t receiver = 0;
    Vec4 clip{0};
    bool shaded = false;
};

/// The clip of a piece that is a whole receiver.
inline constexpr float kWhole = 1e30f;

/// Plans a frame seen through `viewProjection`: each receiver whole, with the read if a caster's
/// shadow can fall on it. A slab wider than 4 x 4 squares of `cell` units is drawn whole without
/// the read, then again with it over rectangles of a grid of such squares where a shadow can
/// fall; drawn after it with a depth test that passes on equal depth, they take its place there.
/// Rectangles overlap a little (`cell` / 50), so no seam opens between them. Pieces without the
/// read come first, then by receiver.
void PlanShading(std::span<const WorldBox> casters, std::span<const WorldBox> receivers,
                 Vec3 lightDirection, float pad, float cell, const Mat4& viewProjection,
                 std::vector<ShadePiece>& out);

}  // namespace tw
