/*
 * Queues a textured rectangle with the open GUI pass, keeping null textures out.
 */
#include "platform/ui/Gui.h"

#include "platform/ui/GuiSystem.h"

namespace tw::Gui {

void DrawTexture(Rect rect, const Texture* texture) {
    GuiSystem* gui = GuiSystem::Current();
    if (!gui || !texture)
        return;
    gui->Record(GuiCommand{rect, texture});
}

}  // namespace tw::Gui
