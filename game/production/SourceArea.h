// A converter machine's drop area: while the worker stands in it (and play is open), the
// machine takes one production's worth of source material from the ledger every
// `sourceDropDuration` seconds. The worker's carried stack is hidden inside the area.
#pragma once

#include "game/production/MachineController.h"
#include "platform/core/Component.h"
#include "platform/scene/Reflect.h"

namespace tw {

class PlayerController;

class SourceArea : public Component {
public:
    /// Least seconds between two drops.
    float sourceDropDuration = 0.1f;
    /// The first MachineController on this object or its ancestors (found at creation).
    Ref<MachineController> machineController;
    /// Game-clock seconds of the last drop attempt.
    float lastProduceTime = 0;

    static void Reflect(TypeBuilder<SourceArea>& t);

protected:
    void Awake() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    /// The worker, when `other` is its body and both play gates are open.
    PlayerController* Worker(Collider& other) const;
};

}  // namespace tw
