// A grave plot: dug with a shovel in a few counted hits, then given a coffin and a tombstone
// by the worker, each dropped from its carried stack. The worker decides when to dig and
// what to drop; the grave decides what a hit or a drop does. This class holds the members
// the worker reads and calls; the grave's loading, saving and label tint come with the
// grave's own life cycle.
#pragma once

#include <cstdint>
#include <vector>

#include "game/resources/OreController.h"
#include "game/state/RawMaterial.h"
#include "game/state/SaveRecords.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/feedback/FeedbackPlayer.h"
#include "platform/physics/BoxCollider.h"
#include "platform/scene/Reflect.h"

namespace tw {

class PlayerController;

class GraveController : public Component {
public:
    /// original -> digged -> coffinCompleted -> fullyCompleted, stored as a 32-bit integer.
    using GraveState = tw::GraveState;
    /// The grave's persisted record: its state and dig progress.
    using SaveGrave = SaveGraveRecord;
    using ToolType = OreController::ToolType;

    // --- Level data ------------------------------------------------------------------------
    /// The grave's solid collider; its centre sinks 0.8 per counted hit.
    Ref<BoxCollider> cl;
    /// Progress at which the grave is fully dug.
    float maxProgress = 100;
    /// Progress added by one counted shovel hit.
    float progressPerHit = 20;
    /// Played on every counted hit when set.
    Ref<FeedbackPlayer> hitFeedbacks;
    /// Dust effect spawned on every counted hit.
    const Template* effects = nullptr;
    /// What the grave pays (the coin definition).
    const RawMaterial* rawMaterial = nullptr;
    /// Floating marker template of the pay-out.
    const Template* onePointPref = nullptr;
    /// The grave's number among the graves of its unlockable.
    int32_t index = 0;
    /// The dug-hole model; grows with each counted hit.
    Ref<GameObject> DiggedLand;
    /// False: the coffin alone finishes the grave.
    bool hasTombStone = true;
    /// The finished grave model; the reference for the worker's facing and the coffin drop.
    Ref<GameObject> FullGrave;
    /// The grave-with-coffin model.
    Ref<GameObject> IncompleteGrave;
    /// Where a dropped tombstone lands.
    Ref<GameObject> GraveStone;
    /// The tool the worker takes for this grave; it digs only with Shovel.
    ToolType toolType = ToolType::Pickaxe;
    /// Prompts: bring a coffin, bring a tombstone.
    Ref<GameObject> coffinUI;
    Ref<GameObject> stoneUI;
    /// Raised by the hit that completes the dig, and at the end of each drop sequence.
    Event OnDiggingCompleted;
    Event OnDropCompleted;

    // --- Run time ----------------------------------------------------------------------------
    /// Dig progress, 0..maxProgress.
    float currentProgress = 0;
    /// Guards against a hit processed inside another.
    bool digging = false;
    /// Soil clods thrown out of this grave, in order of throwing.
    std::vector<Ref<GameObject>> diggedPlants;
    /// True while a coffin is being lowered.
    bool coffinProgress = false;
    /// The last value passed to PlayerInGrave.
    bool checkInGrave = false;
    /// The worker stands inside the grave's trigger volume.
    bool inGrave = false;
    SaveGrave savedGame;

    /// The record's state.
    GraveState graveState() const { return savedGame.graveState; }
    /// True while the grave can take more digging.
    bool _canDiggable() const { return currentProgress < maxProgress; }
    float _progressPerHit() const { return progressPerHit; }

    /// Keeps a clod thrown out of this grave, to throw it back when the coffin goes down.
    void AddPlant(GameObject* plant);
    /// One shovel stroke: turns the worker along the grave and, while the worker is digging,
    /// counts a hit. `toolPos` places the dust effect; without it, 1 unit above the grave.
    void HitShovel(PlayerController* playerController, GameObject* toolPos);
    /// Lowers a coffin after `delay` seconds; the state changes at its first step. Start it on
    /// the caller's component: it goes on even if the grave is deactivated.
    Routine DropCoffin(float delay);
    /// Sets the tombstone after `delay` seconds; the state changes at its first step.
    Routine DropTombStone(float delay);
    /// The worker's body entered (true) or left (false) the grave's trigger volume. Leaving
    /// counts only if the worker has not come back within 0.5 s.
    void PlayerInGrave(bool checkInGrave);

    void ShowCoffinUI();
    void HideCoffinUI();
    void ShowStoneUI();

    static void Reflect(TypeBuilder<GraveController>& t);

protected:
    void Awake() override;

private:
    Routine CheckInGrave();
    Routine Hop(Ref<GameObject> model);
    void EarnMoney(int32_t money);
};

}  // namespace tw

TW_ENUM_NAMES(tw::GraveState, {"original", tw::GraveState::original},
              {"digged", tw::GraveState::digged},
              {"coffinCompleted", tw::GraveState::coffinCompleted},
              {"fullyCompleted", tw::GraveState::fullyCompleted})
