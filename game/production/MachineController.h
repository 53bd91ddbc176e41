// Converter machine: takes `sourceCount` units of one material from the ledger per drop and
// makes `productCount` units of another, at once (instant) or one item per
// `productionDurationPerItem` seconds onto its output pile. A building that opens when its
// own unlockable is bought; may run a corpse boat service (see CorpseBoats.h).
//
// Productions paid for and not yet landed are kept in a small file beside the unlockable's
// own ("/<key>.MachineQueue.save"), so closing the game never loses what the worker paid.
#pragma once

#include <cstdint>
#include <string>

#include "game/production/ProduceController.h"
#include "game/state/RawMaterial.h"
#include "platform/core/Component.h"
#include "platform/feedback/FeedbackPlayer.h"
#include "platform/scene/Reflect.h"
#include "platform/tween/Ease.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace tw {

class UnlockableController;

class MachineController : public Component {
public:
    // --- Level data ---------------------------------------------------------------------
    const RawMaterial* source = nullptr;
    const RawMaterial* product = nullptr;
    /// Units of `source` taken per production.
    int32_t sourceCount = 1;
    /// Units of `product` credited per production.
    int32_t productCount = 1;
    /// Seconds per made item; 0 or less makes the machine instant (no item on the pile).
    int32_t productionDurationPerItem = 0;
    /// Output pile limit; negative means none. The room check lets the pile reach maxSize + 1.
    int32_t maxSize = -1;
    /// Height of the pile's base above the pile's origin, world units.
    float produceStartHeigt = 1;
    /// Least number of items on the pile when the machine opens.
    int32_t defaultProductionCount = 0;
    /// The sign: icons of both materials (flow icons aim at / start from them) and the ratio.
    Ref<Image> sourceImage;
    Ref<Image> productImage;
    Ref<Text> sourceCountText;
    Ref<Text> productCountText;
    /// Optional: where a made item appears before it slides out and jumps onto the pile.
    Ref<GameObject> spawnPoint;
    /// The output pile; a machine without one never opens.
    Ref<ProduceController> produceController;
    /// Played with every shown drop.
    Ref<FeedbackPlayer> swapFeedbacks;
    /// Flow icon: the image on the first child of its first child shows the material.
    const Template* materialFlowUi = nullptr;
    Ease swapEase = Ease::OutSine;

    // --- Corpse boats (level data, except boatCount) --------------------------------------
    bool canGenerateBoat = false;
    /// Launch gate: a boat leaves only while this is 0 or less (it may go below 0).
    int32_t boatCount = 0;
    /// Corpse pile capacity.
    int32_t maxCorspeCount = 10;
    Ref<GameObject> boatSpawnPoint;
    /// The boat; an active corpse item is among its descendants.
    const Template* boatInstance = nullptr;
    /// The corpse pile; its children are the corpse items.
    Ref<GameObject> corpseStackArea;
    /// Seconds between two launch checks.
    float boatSpawnTimeStep = 0;

    // --- Run time -----------------------------------------------------------------------
    /// Game-clock seconds of the last shown drop.
    float feedbackLastPlayTime = 0;
    /// Productions paid for and not yet made.
    int32_t inProgressProducts = 0;
    /// Countdown to the next made item, seconds.
    float productionTimer = 0;
    /// Shown drops since the last product flow icon.
    int32_t sourceFeedbacks = 0;
    Ref<UnlockableController> unlockableController;

    /// One drop by the worker standing at `playerPos` (world): pays and queues or credits
    /// one production, or does nothing when the ledger or the pile's room falls short.
    void StartProduction(Vec3 playerPos);
    /// Lays out the corpse pile: child i at the pile's position + up x i.
    void SetCorpseArea();
    /// The boat service; started on the machine whenever it becomes active.
    Routine GenerateBoat();
    /// Arrival of one boat's corpse at the pile.
    Routine GetCorpse(Ref<GameObject> boat);

    /// Made items on their way to the pile (slide and jump), not yet credited.
    int32_t itemsInFlight() const { return inFlight_; }
    /// Whether the machine has opened (its pile was filled).
    bool opened() const { return opened_; }
    /// Productions kept for the next start: queued plus in flight.
    int32_t pendingProductions() const { return inProgressProducts + inFlight_; }
    /// Name of the file that keeps pending productions, from the unlockable's key (or the
    /// object's name for a machine without an unlockable).
    std::string QueueFileName() const;
    /// Capacity of the corpse pile (for the boat service).
    int32_t CorpseCapacity() const { return maxCorspeCount; }
    /// A converter only piles its corpses.
    void CorpseLanded() {}

    static void Reflect(TypeBuilder<MachineController>& t);

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    /// The production clock, every frame whatever the play gate.
    void Update() override;
    void OnDestroy() override;

private:
    /// Level-data problems, one line each on stderr naming the object and the field.
    void CheckLevelData() const;
    /// A timed machine makes items only with a pile and an item template; otherwise its
    /// drops are refused rather than taking material for nothing.
    bool CanMakeItems() const;
    void ShowProduceArea();
    void ActivateProduceController();
    void Spawn3DProduct(bool initial);
    Vec3 PileTop() const;
    void Land(MaterialController& item);
    Routine CreateFlowIcon(const Sprite* sprite, Vec3 toPoint, Vec3 fromPoint, int32_t count);
    Routine ActivateLater();
    void Credit(bool punch);
    void SaveUnlockable();
    /// Writes the queue file when the pending count differs from what it holds.
    void SaveQueue();
    /// Productions kept by the last run; 0 when there is no file or it is refused.
    /// `existed`: a file was under the name, usable or not.
    int32_t LoadQueue(bool& existed);

    int32_t inFlight_ = 0;
    int32_t savedPending_ = 0;
    /// The queue file on disk holds savedPending_ (false until it was read or written).
    bool queueKept_ = false;
    bool opened_ = false;
    bool unlockListened_ = false;
    uint64_t unlockHandle_ = 0;
};

}  // namespace tw
