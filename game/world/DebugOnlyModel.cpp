#include "game/world/DebugOnlyModel.h"

#include <vector>

#include "platform/core/World.h"
#include "platform/gfx/DebugPanel.h"
#include "platform/gfx/MeshRenderer.h"

namespace tw {

namespace {
bool PanelShown(const World& world) {
    const DebugPanel* panel = world.FindSystem<DebugPanel>();
    return panel && panel->visible();
}
}  // namespace

// The enabled models of a world. After the components' late updates it looks at the panel,
// and only when the panel has opened or closed does it visit the models.
class DebugOnlyModels : public WorldSystem {
public:
    explicit DebugOnlyModels(World& world) : world_(world), shown_(PanelShown(world)) {}

    void Add(DebugOnlyModel& m) {
        m.slot_ = models_.size();
        models_.push_back(&m);
    }
    void Remove(DebugOnlyModel& m) {
        if (m.slot_ >= models_.size() || models_[m.slot_] != &m)
            return;
        models_[m.slot_] = models_.back();
        models_[m.slot_]->slot_ = m.slot_;
        models_.pop_back();
        m.slot_ = SIZE_MAX;
    }

    void LateUpdate(float) override {
        const bool shown = PanelShown(world_);
        if (shown == shown_)
            return;
        shown_ = shown;
        // Turning renderers on and off runs their callbacks; the list is read from a copy.
        std::vector<Ref<DebugOnlyModel>> models(models_.begin(), models_.end());
        for (const Ref<DebugOnlyModel>& m : models)
            if (DebugOnlyModel* model = m.get())
                model->Apply();
    }

private:
    World& world_;
    bool shown_;
    std::vector<DebugOnlyModel*> models_;
};

void DebugOnlyModel::Reflect(TypeBuilder<DebugOnlyModel>&) {}
TW_REGISTER_COMPONENT(DebugOnlyModel)

void DebugOnlyModel::OnEnable() {
    world().System<DebugOnlyModels>().Add(*this);
    Apply();
}

void DebugOnlyModel::OnDisable() {
    if (DebugOnlyModels* models = world().FindSystem<DebugOnlyModels>())
        models->Remove(*this);
}

void DebugOnlyModel::Apply() {
    const int show = PanelShown(world()) ? 1 : 0;
    if (show == shown_)
        return;
    shown_ = show;
    for (ModelRenderer* r : gameObject().GetComponentsInChildren<ModelRenderer>(true))
        r->SetEnabled(show == 1);
}

}  // namespace tw
