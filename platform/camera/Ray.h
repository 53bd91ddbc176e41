// A half-line in world space: picking rays from the camera, physics queries.
#pragma once

#include "platform/core/Math.h"

namespace tw {

struct Ray {
    Vec3 origin{0};
    /// Unit length.
    Vec3 direction{0, 0, 1};

    /// The point `distance` units along the ray.
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace tw
