// A world object that starts closed and opens once its price is paid: land tiles and bridges
// (UnlockablePlatformController), chests (UnlockableChestController) and buildings (this
// class). Owns the object's persistent key and its own save file, the price list and the
// amounts paid toward it, its status, the three model sets it switches between, and the
// blockers that hold it disabled. The payment area (UnlockController) is the only payer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/guidance/GuidanceItemController.h"
#include "game/player/LayerMask.h"
#include "game/state/RawMaterial.h"
#include "game/state/SaveRecords.h"
#include "platform/core/Component.h"
#include "platform/core/Event.h"
#include "platform/scene/Reflect.h"
#include "platform/ui/Text.h"

namespace tw {

class PlatformsController;

class UnlockableController : public Component {
public:
    /// Kind of object. The value names are part of every key ("Land_3"), so they stay as
    /// spelled.
    enum class UnlockType : int32_t { Land = 0, Chest = 1, Bridge = 2, Building = 3 };
    enum class Status : int32_t {
        Notset = 0,    // before the start-up resolution
        Unlocked = 1,  // paid or otherwise opened
        Locked = 2,    // waiting for payment; the payment area accepts the worker
        Disable = 3,   // held back by a blocker; only the disable models show
    };
    /// One entry of the price list, edited in the scene.
    struct PriceForUnlock {
        /// Matched by identity of the definition asset.
        const RawMaterial* rawMaterial = nullptr;
        /// Units of it the full price holds.
        int32_t materialCount = 0;
        static void Reflect(RecordBuilder<PriceForUnlock>& b);
    };
    /// The persistent state, saved to "/<unlockKey>.save".
    using SavedGame = SavedGameRecord;

    // --- Level data -----------------------------------------------------------------------
    /// Permanent identity: a GUID text, made by SetKey when empty.
    std::string objectId;
    /// Payment order; index i of PaidMaterials and of the price tags belongs to entry i.
    std::vector<PriceForUnlock> priceForUnlocks;
    /// Layers hit by the neighbour probes.
    LayerMask layers;
    UnlockType unlockType = UnlockType::Land;
    /// Seconds between the worker entering the payment area and the first payment.
    float unlockDuration = 1;
    /// Opens without payment as soon as it would become locked.
    bool autoUnlock = false;
    /// Stays disabled until this one is unlocked.
    Ref<UnlockableController> blockedBy;
    /// Stays disabled until this guidance item is completed (ignored when blockedBy is set).
    Ref<GuidanceItemController> blockedByGuidance;
    /// Editor label showing the key; hidden while playing.
    Ref<Text> platformName;
    /// Switched on by an animated unlock.
    Ref<GameObject> unlockEffects;
    std::vector<Ref<GameObject>> unlockedModels;
    std::vector<Ref<GameObject>> lockedModels;
    std::vector<Ref<GameObject>> disableModels;
    /// The index given to the last SetKey.
    int32_t index = 0;
    /// Names the save file; prefix of the keys of everything inside the object.
    std::string unlockKey;
    Status status = Status::Notset;
    /// Origin and axes of the neighbour probes.
    Ref<GameObject> centerTransform;

    /// Invoked when the object becomes unlocked (also when restored from its save file).
    Event OnUnlock;
    /// Invoked at the end of SetKey.
    Event OnSetKey;
    /// Invoked when the object becomes locked.
    Event OnLock;

    // --- Run time ---------------------------------------------------------------------------
    /// Replaced by the loaded record at start-up.
    SavedGame savedGame;
    /// The tile registry among the ancestors (may be absent).
    Ref<PlatformsController> platformsController;

    // --- Keys -------------------------------------------------------------------------------
    /// Builds the key from `parent` (empty for a top-level key), the type name and `index`,
    /// renames the object to it and, for a tile or bridge, keys the unlockables inside it.
    void SetKey(const std::string& parent, int32_t index);
    const std::string& GetKey() const { return unlockKey; }
    /// "/" + key + ".save".
    std::string SaveName() const { return "/" + unlockKey + ".save"; }

    // --- Status -----------------------------------------------------------------------------
    /// Start-up: loads the save file and resolves the status, waiting on blockers.
    void SetUnlock();
    /// Locks (shows the locked models), or opens at once when autoUnlock.
    void Lock();
    /// Opens the object and refreshes its surroundings; `animate` for a paid unlock (level
    /// count, analytics, punch, effects, feedback). Does nothing when already unlocked.
    void Unlock(bool animate);
    void Disable();

    // --- Price bookkeeping (the first entry of a material counts) ---------------------------
    /// Still to pay of `rawMaterial`; negative when overpaid; 0 for a material not priced.
    int32_t GetCurrentPrice(const RawMaterial* rawMaterial) const;
    /// Paid so far toward `rawMaterial`'s entry.
    int32_t GetPaidPrice(const RawMaterial* rawMaterial) const;
    /// Adds `val` to the entry's paid amount; does not save.
    void AddToPaidPrice(const RawMaterial* rawMaterial, int32_t val);
    /// Every entry paid in full; true for an empty price list.
    bool AllPaymentCompleted() const;

    // --- Save file --------------------------------------------------------------------------
    /// Asks for savedGame to be written to its file; skipped outside play.
    void SaveGame();
    /// Reads the save file, or starts a zero-filled record; then saves.
    void LoadGame();
    /// Deletes the save file.
    void RemoveAllGame();

    GameObject* _centerTransform() const { return centerTransform.get(); }

    static void Reflect(TypeBuilder<UnlockableController>& t);

protected:
    void Start() override;

    /// For the derived kinds' registrations.
    template <typename T>
    static void ReflectCommon(TypeBuilder<T>& t);

private:
    int PriceIndex(const RawMaterial* rawMaterial) const;
    void RefreshNeighbours();
    // Set when a rejected save file could not be moved aside: never write over it.
    bool savingBlocked_ = false;
};

}  // namespace tw

TW_ENUM_NAMES(tw::UnlockableController::UnlockType,
              {"Land", tw::UnlockableController::UnlockType::Land},
              {"Chest", tw::UnlockableController::UnlockType::Chest},
              {"Bridge", tw::UnlockableController::UnlockType::Bridge},
              {"Building", tw::UnlockableController::UnlockType::Building})
TW_ENUM_NAMES(tw::UnlockableController::Status,
              {"Notset", tw::UnlockableController::Status::Notset},
              {"Unlocked", tw::UnlockableController::Status::Unlocked},
              {"Locked", tw::UnlockableController::Status::Locked},
              {"Disable", tw::UnlockableController::Status::Disable})

// The registration shared by every kind of unlockable; defined here so the derived classes
// register the same stored fields under their own names.
namespace tw {
template <typename T>
void UnlockableController::ReflectCommon(TypeBuilder<T>& t) {
    using U = UnlockableController;
    t.Field("objectId", static_cast<std::string T::*>(&U::objectId));
    t.Field("priceForUnlocks", static_cast<std::vector<PriceForUnlock> T::*>(&U::priceForUnlocks));
    t.Field("layers", static_cast<LayerMask T::*>(&U::layers));
    t.Field("unlockType", static_cast<UnlockType T::*>(&U::unlockType));
    t.Field("unlockDuration", static_cast<float T::*>(&U::unlockDuration));
    t.Field("autoUnlock", static_cast<bool T::*>(&U::autoUnlock));
    t.Field("blockedBy", static_cast<Ref<UnlockableController> T::*>(&U::blockedBy));
    t.Field("blockedByGuidance",
            static_cast<Ref<GuidanceItemController> T::*>(&U::blockedByGuidance));
    t.Field("platformName", static_cast<Ref<Text> T::*>(&U::platformName));
    t.Field("unlockEffects", static_cast<Ref<GameObject> T::*>(&U::unlockEffects));
    t.Field("unlockedModels", static_cast<std::vector<Ref<GameObject>> T::*>(&U::unlockedModels));
    t.Field("lockedModels", static_cast<std::vector<Ref<GameObject>> T::*>(&U::lockedModels));
    t.Field("disableModels", static_cast<std::vector<Ref<GameObject>> T::*>(&U::disableModels));
    t.Field("index", static_cast<int32_t T::*>(&U::index));
    t.Field("unlockKey", static_cast<std::string T::*>(&U::unlockKey));
    t.Field("status", static_cast<Status T::*>(&U::status));
    t.Field("centerTransform", static_cast<Ref<GameObject> T::*>(&U::centerTransform));
    t.Field("OnUnlock", static_cast<Event T::*>(&U::OnUnlock));
    t.Field("OnSetKey", static_cast<Event T::*>(&U::OnSetKey));
    t.Field("OnLock", static_cast<Event T::*>(&U::OnLock));
    // For listeners in level data (a blocker of another kind, a debug control).
    t.Method("Lock", static_cast<void (T::*)()>(&U::Lock));
    t.Method("Disable", static_cast<void (T::*)()>(&U::Disable));
    t.Method("SaveGame", static_cast<void (T::*)()>(&U::SaveGame));
    t.Method("RemoveAllGame", static_cast<void (T::*)()>(&U::RemoveAllGame));
}
}  // namespace tw
