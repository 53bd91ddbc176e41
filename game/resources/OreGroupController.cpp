#include "game/resources/OreGroupController.h"

namespace tw {

void OreGroupController::Reflect(TypeBuilder<OreGroupController>& t) {
    t.Field("OnAllCompleted", &OreGroupController::OnAllCompleted);
    t.Field("allOreCount", &OreGroupController::allOreCount);
    t.Field("completedOreCount", &OreGroupController::completedOreCount);
    t.Method("OreCompleted", &OreGroupController::OreCompleted);
}
TW_REGISTER_COMPONENT(OreGroupController)

namespace {
// Nodes on `obj` and its active descendants. Walks by each object's own flag: while a scene
// is being activated, Awake of a parent runs before its children are marked active.
void CollectNodes(GameObject& obj, std::vector<OreController*>& out) {
    for (const auto& c : obj.components())
        if (auto* ore = dynamic_cast<OreController*>(c.get()))
            out.push_back(ore);
    for (const auto& child : obj.children())
        if (child->activeSelf())
            CollectNodes(*child, out);
}
}  // namespace

void OreGroupController::Awake() {
    Ref<OreGroupController> self(this);
    std::vector<OreController*> nodes;
    CollectNodes(gameObject(), nodes);
    for (OreController* ore : nodes) {
        allOreCount += 1;
        const Event::Handle h = ore->OnOutOfMaterial.AddListener([self] {
            if (OreGroupController* group = self.get())
                group->OreCompleted();
        });
        listening_.emplace_back(Ref<OreController>(ore), h);
    }
}

void OreGroupController::OreCompleted() {
    if (completed_)
        return;
    completedOreCount += 1;
    if (completedOreCount < allOreCount)
        return;
    completed_ = true;
    OnAllCompleted.Invoke();
    OnAllCompleted.RemoveAllListeners();
    // Every member we listen to, including one inactive at this moment: a later depletion
    // of it must not reach a group that has already fired.
    for (auto& [ore, handle] : listening_)
        if (OreController* o = ore.get())
            o->OnOutOfMaterial.RemoveListener(handle);
    listening_.clear();
}

}  // namespace tw
