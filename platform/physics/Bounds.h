// An axis-aligned box in world space, as colliders report their extent.
#pragma once

#include "platform/core/Math.h"

namespace tw {

struct Bounds {
    Vec3 center{0};
    /// Half the size on each axis, in world units (never negative).
    Vec3 extents{0};

    Vec3 size() const { return extents * 2.0f; }
    Vec3 min() const { return center - extents; }
    Vec3 max() const { return center + extents; }
    /// True when `p` lies inside or on the box.
    bool Contains(Vec3 p) const {
        const Vec3 d = glm::abs(p - center);
        return d.x <= extents.x && d.y <= extents.y && d.z <= extents.z;
    }
    /// True when the two boxes overlap or touch.
    bool Intersects(const Bounds& o) const {
        const Vec3 d = glm::abs(o.center - center);
        const Vec3 e = extents + o.extents;
        return d.x <= e.x && d.y <= e.y && d.z <= e.z;
    }
};

}  // namespace tw
