// A group of ore nodes (the group's object and its descendants): raises its own event once,
// when as many depletions have been seen as it has members. Depletions are counted as
// events, so a node that regrows and empties again counts again.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "game/resources/OreController.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/scene/Reflect.h"

namespace tw {

class OreGroupController : public Component {
public:
    /// Raised once, when the members have been depleted.
    Event OnAllCompleted;
    /// Member nodes, added up when the group is created (on top of the stored value).
    int32_t allOreCount = 0;
    /// Depletions seen so far.
    int32_t completedOreCount = 0;

    /// One member depleted; at `allOreCount` raises OnAllCompleted, drops the code
    /// listeners of OnAllCompleted and stops listening to the members.
    void OreCompleted();

    /// True once OnAllCompleted has been raised.
    bool completed() const { return completed_; }

    static void Reflect(TypeBuilder<OreGroupController>& t);

protected:
    void Awake() override;

private:
    /// Our listener on each member's OnOutOfMaterial, so we remove only what we added.
    std::vector<std::pair<Ref<OreController>, Event::Handle>> listening_;
    bool completed_ = false;
};

}  // namespace tw
