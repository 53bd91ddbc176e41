// What a camera shows: where it is, where it looks and how wide.
#pragma once

#include "platform/core/Math.h"

namespace tw {

struct CameraPose {
    Vec3 position{0};
    Quat rotation = Identity();
    /// Vertical field of view in degrees.
    float fieldOfView = 60;

    /// `from` at weight 0, `to` at weight 1: positions and fields of view interpolate
    /// linearly, rotations by slerp.
    static CameraPose Blend(const CameraPose& from, const CameraPose& to, float weight);
};

}  // namespace tw
