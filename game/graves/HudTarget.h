// Where in the world a HUD icon shows: the point under the icon on screen, at the depth of a
// world object flying to it. Flying coins and markers aim here so they meet the icon on
// screen whatever the camera does.
#pragma once

#include "platform/core/GameObject.h"

namespace tw {

/// The world point under `icon`, as deep in front of the main camera as `from` is. Falls
/// back to the icon's own position when there is no main camera or the icon is not on a
/// screen canvas.
Vec3 WorldPointUnderIcon(const GameObject& icon, Vec3 from);

}  // namespace tw
