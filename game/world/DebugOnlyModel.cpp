#include "game/world/DebugOnlyModel.h"

#include "platform/core/World.h"
#include "platform/gfx/DebugPanel.h"
#include "platform/gfx/MeshRenderer.h"

namespace tw {

void DebugOnlyModel::Reflect(TypeBuilder<DebugOnlyModel>&) {}
TW_REGISTER_COMPONENT(DebugOnlyModel)

void DebugOnlyModel::Apply() {
    const DebugPanel* panel = world().FindSystem<DebugPanel>();
    const int show = panel && panel->visible() ? 1 : 0;
    if (show == shown_)
        return;
    shown_ = show;
    for (ModelRenderer* r : gameObject().GetComponentsInChildren<ModelRenderer>(true))
        r->SetEnabled(show == 1);
}

}  // namespace tw
