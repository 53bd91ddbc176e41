// Immediate-mode drawing for Component::OnGUI (the joystick). Calls record into the world's
// GuiSystem for this frame; outside the GUI pass, or in a world without a GuiSystem, they
// draw nothing.
#pragma once

#include "platform/ui/Rect.h"
#include "platform/ui/Sprite.h"

namespace tw::Gui {

/// Draws `texture` stretched over `rect`, in pixels from the top-left of the screen. A null
/// texture draws nothing.
void DrawTexture(Rect rect, const Texture* texture);

}  // namespace tw::Gui
