// The reward of a chest: when the chest is paid for, a reward model rises out of it and
// spins, the worker is handed the chest's tool, the chest punches and is hidden, and the
// tool stays owned in the game record. Sits beside the chest's UnlockableChestController.
#pragma once

#include "game/resources/OreController.h"
#include "game/state/RawMaterial.h"
#include "platform/core/Component.h"
#include "platform/feedback/FeedbackPlayer.h"
#include "platform/scene/Reflect.h"

namespace tw {

class ChestController : public Component {
public:
    using ToolType = OreController::ToolType;

    // --- Level data ---------------------------------------------------------------------
    /// Local position the reward model rises to.
    Vec3 movePos{0, 6, 0};
    /// The reward model; without it the chest opens but hands out nothing.
    Ref<GameObject> chestModel;
    /// The tool handed to the worker and owned from then on.
    ToolType showTool = ToolType::None;
    /// Carried in the level data; no chest rule reads it.
    const RawMaterial* rawMaterial = nullptr;
    /// Carried in the level data; no chest rule reads it.
    Ref<FeedbackPlayer> toolShowFeedbacks;

    // --- Run time -----------------------------------------------------------------------
    /// Set when the reward sequence starts.
    bool unlocked = false;
    /// The reward model's local scale at the first frame.
    Vec3 firstScale{0};

    /// Starts the reward sequence (about 3.15 s) if the chest has a reward model. The tool
    /// is owned from this call on, so a game closed during the sequence keeps it.
    void Unlock();
    GameObject* _chestModel() const { return chestModel.get(); }
    /// For a chest found open at start-up: its tool was handed out, so a game record that
    /// does not own it (a fresh one beside open chests, after a damaged file was set aside)
    /// gets it back, and is saved.
    void KeepTool();

    static void Reflect(TypeBuilder<ChestController>& t);

protected:
    void Start() override;

private:
    Routine ChestSequence();
    /// Sets the game record's flag of showTool; false for None.
    bool GrantTool();
};

}  // namespace tw
