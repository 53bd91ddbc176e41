// A grave plot: dug with a shovel in a few counted hits, then given a coffin and a tombstone
// by the worker, each dropped from its carried stack; the finished grave pays 5 coins
// through a floating marker. The worker decides when to dig and what to drop; the grave
// decides what a hit or a drop does. Each grave keeps its state and dig progress in its own
// file, "/<unlockable key>_<index>.save", and resumes from it whenever it becomes active.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/resources/OreController.h"
#include "game/state/RawMaterial.h"
#include "game/state/SaveRecords.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/feedback/FeedbackPlayer.h"
#include "platform/gfx/SkinnedMeshRenderer.h"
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
    /// The grave's solid collider; its centre sinks 0.8 along world up per counted hit, and
    /// the pay-out marker starts at the centre of its world bounds.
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
    /// A third prompt, hidden at creation.
    Ref<GameObject> multiUI;
    /// Raised at the end of each activation, after the grave has loaded its file.
    Event OnEnableEvent;
    /// Raised by the hit that completes the dig.
    Event OnDiggingCompleted;
    /// Raised at the end of each drop sequence.
    Event OnDropCompleted;

    // --- Run time ----------------------------------------------------------------------------
    /// The ground mesh on the grave's own object, or else the first below it; blend shape 0 is
    /// the hole's depth (0..100).
    Ref<SkinnedMeshRenderer> skinnedMeshRenderer;
    /// The label inviting the worker to dig: the grave's first child, with a sprite.
    Ref<GameObject> textParent;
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
    /// The nearest unlockable's key (on this object or an ancestor), "_" and `index`; empty
    /// when no unlockable is above the grave, which then neither loads nor saves.
    std::string unlockKey() const;
    std::string GetKey() const { return unlockKey(); }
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

    /// Reads the grave's file (a missing file keeps the state and zeroes the progress) and
    /// shows the stored stage. Writes nothing. A damaged file is reported, moved aside and
    /// read as missing; one that cannot be read at all is reported and never saved over.
    void LoadGame();
    /// Asks for the record to be written to the grave's file; skipped outside play (a
    /// designer's pass over the scene) and for a grave without a key.
    void SaveGame();
    /// Deletes the grave's file.
    void RemoveAllGame();

    static void Reflect(TypeBuilder<GraveController>& t);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnCollisionExit(const Collision& collision) override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

private:
    Routine CheckInGrave();
    Routine Hop(Ref<GameObject> model);
    void EarnMoney(int32_t money);
    /// Moves the collider's centre `distance` down along world up.
    void LowerCollider(float distance);
    void TintLabel(bool touched);
    /// A finished grave is saved before its coins land; what it owes is noted first.
    void OweCoins();

    // The marker of a pay-out still owed, so a second activation does not pay twice.
    Ref<GameObject> payoutMarker_;
    // The grave's file exists but could not be read: it is not saved over.
    bool savingBlocked_ = false;
};

}  // namespace tw

TW_ENUM_NAMES(tw::GraveState, {"original", tw::GraveState::original},
              {"digged", tw::GraveState::digged},
              {"coffinCompleted", tw::GraveState::coffinCompleted},
              {"fullyCompleted", tw::GraveState::fullyCompleted})
