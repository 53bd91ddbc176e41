// A converter machine's output pile: made items stacked bottom first as children of the
// pile. While the worker stands on it, the top item goes onto the worker's carried stack
// every `stackDuration` seconds. Handing out does not change the ledger: the ledger already
// counts piled items.
#pragma once

#include <cstdint>
#include <vector>

#include "game/resources/MaterialController.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/scene/Reflect.h"

namespace tw {

class ProduceController : public Component {
public:
    /// Least seconds between two hand-outs.
    float stackDuration = 0.2f;
    /// Items on the pile, bottom first (run time).
    std::vector<Ref<MaterialController>> materialControllers;
    /// Raised at every hand-out attempt, taken or not.
    Event OnPickItem;
    /// Game-clock seconds of the last hand-out attempt.
    float lastStackTime = 0;

    /// Puts `item` on top of the pile's list (the item is already a child of the pile).
    void AddMaterial(MaterialController* item);
    /// Summed `material.height` of the piled items, world units.
    float GetProductsTopPoint() const;
    int32_t productCount() const { return static_cast<int32_t>(materialControllers.size()); }

    static void Reflect(TypeBuilder<ProduceController>& t);

protected:
    void OnTriggerStay(Collider& other) override;
};

}  // namespace tw
