/*
 * Takes a priced object from its key to its opening. SetKey names the object and its save file;
 * SetUnlock reads that file and settles the status: open again if it was saved as unlocked,
 * disabled while a blocker holds it, otherwise locked. Payments raise the amounts in savedGame,
 * and Unlock switches the models, refreshes the surroundings, invokes OnUnlock and saves. OnUnlock
 * also releases the objects that name this one as their blocker. The key must be in place before
 * SetUnlock, because the save file name is built from it.
 */
#include "game/world/UnlockableController.h"

#include <cstdio>
#include <typeinfo>

#include "game/flow/GameDataController.h"
#include "game/flow/LevelController.h"
#include "game/guidance/GuidanceItemController.h"
#include "game/state/SaveFormat.h"
#include "game/state/SaveRanges.h"
#include "game/world/BridgeController.h"
#include "game/world/ChestController.h"
#include "game/world/EditTime.h"
#include "game/world/PlatformController.h"
#include "game/world/PlatformsController.h"
#include "game/world/UnlockController.h"
#include "game/world/UnlockablePlatformController.h"
#include "platform/core/World.h"
#include "platform/kits/Kits.h"
#include "platform/physics/Physics.h"
#include "platform/storage/Storage.h"
#include "platform/tween/TweenFactory.h"

namespace tw {

void UnlockableController::PriceForUnlock::Reflect(RecordBuilder<PriceForUnlock>& b) {
    b.Field("rawMaterial", &PriceForUnlock::rawMaterial);
    b.Field("materialCount", &PriceForUnlock::materialCount);
}

void UnlockableController::Reflect(TypeBuilder<UnlockableController>& t) {
    ReflectCommon(t);
}
TW_REGISTER_COMPONENT(UnlockableController)

void UnlockableController::Start() {
    // SetKey and SetUnlock repeat this lookup, so neither depends on Start having run first.
    platformsController =
        Ref<PlatformsController>(gameObject().GetComponentInParent<PlatformsController>());
}

// --- Keys -----------------------------------------------------------------------------------

void UnlockableController::SetKey(const std::string& parent, int32_t newIndex) {
    platformsController =
        Ref<PlatformsController>(gameObject().GetComponentInParent<PlatformsController>());
    index = newIndex;
    if (objectId.empty())
        objectId = world().random().Guid();
    // Chest 0 under the parent "Land_3" gets the key "Land_3_Chest_0"; with an empty parent it is
    // just "Chest_0".
    const std::string own = std::string(EnumName(unlockType)) + "_" + std::to_string(index);
    unlockKey = parent.empty() ? own : parent + "_" + own;

    // Only a tile or bridge keys what stands on it; a chest or building never renumbers
    // anything below it.
    if (typeid(*this) == typeid(UnlockablePlatformController)) {
        std::vector<UnlockableController*> inside =
            gameObject().GetComponentsInChildren<UnlockableController>(true);
        // One counter per UnlockType value, so numbering runs separately for each kind: a chest, a
        // building and a second chest become Chest_0, Building_0 and Chest_1. The numbers follow
        // the order of the search result; if that order changes, objects of the same kind swap
        // keys and with them their save files.
        int32_t counters[4] = {0, 0, 0, 0};
        for (UnlockableController* u : inside) {
            // The search covers this object too; without the skip SetKey would call itself without
            // end.
            if (u == this)
                continue;
            const auto kind = static_cast<size_t>(u->unlockType);
            const int32_t n = kind < 4 ? counters[kind]++ : 0;
            u->SetKey(unlockKey, n);
        }
    }

    if (platformName) {
        if (IsPlaying(world())) {
            platformName->gameObject().SetActive(false);
        } else {
            if (platformName->text != unlockKey)
                platformName->text = unlockKey;
            const bool hide = platformsController && platformsController->disablePlatformNames;
            platformName->gameObject().SetActive(!hide);
        }
    }
    if (gameObject().name != unlockKey)
        gameObject().name = unlockKey;
    // Comes last, so listeners see the finished key and name, and the objects keyed above have
    // already invoked their own OnSetKey.
    OnSetKey.Invoke();
}

// --- Status -----------------------------------------------------------------------------------

void UnlockableController::SetUnlock() {
    platformsController =
        Ref<PlatformsController>(gameObject().GetComponentInParent<PlatformsController>());
    // Has to come before the tags are filled and before savedGame.Unlocked is tested, since both
    // depend on the loaded record.
    LoadGame();
    // The payment areas filled their tags when they became active, before this object had
    // read what earlier runs paid.
    for (UnlockController* area : gameObject().GetComponentsInChildren<UnlockController>(true))
        if (area->unlockableController.get() == this)
            area->FillTags();
    if (savedGame.Unlocked) {
        // Restores without animation, so the level count and the analytics, which belong to the
        // moment of payment, are not repeated at every start.
        Unlock(false);
        return;
    }
    // A blocker listener fires at most once for this object and only while it is still held
    // back: a guidance item that is not run-once completes again on every showing, and a
    // second Lock would re-close an object the player has paid for since.
    Ref<UnlockableController> self(this);
    // The listener is stored in another object's event and may outlive this one, hence the Ref
    // that is tested before use instead of a captured `this`.
    auto lockOnce = [self] {
        if (self && self->status == Status::Disable)
            self->Lock();
    };
    if (blockedBy) {
        // The blocker may not have resolved its own status yet. That does no harm: if its save
        // file opens it later, its Unlock invokes OnUnlock and the listener locks this object
        // then.
        if (blockedBy->status != Status::Unlocked) {
            Disable();
            blockedBy->OnUnlock.AddListener(lockOnce);
            return;
        }
    } else if (blockedByGuidance) {
        GameDataController* gdc = GameDataController::Instance.get();
        // A run-once item counts as done once recorded, and not while it is still on its way
        // to the player in this run.
        const bool done = gdc && gdc->IsGuidanceCompleted(blockedByGuidance->CompletionId()) &&
                          !blockedByGuidance->Showing();
        if (!done) {
            Disable();
            if (blockedByGuidance->guides.empty()) {
                std::fprintf(stderr,
                             "%s: blockedByGuidance names %s, which has no guides; the object "
                             "stays disabled\n",
                             gameObject().Path().c_str(),
                             blockedByGuidance->gameObject().Path().c_str());
                return;
            }
            // The item's last guide stands for the whole item, so the object is released only when
            // that one completes.
            blockedByGuidance->guides.back().OnCompleted.AddListener(lockOnce);
            return;
        }
    }
    Lock();
}

namespace {

void ReportLevelComplete(World& world, int32_t level, const std::string& key) {
    Kits& kits = world.System<Kits>();
    kits.analytics().LevelComplete(level, 1);
    kits.analytics().ProgressionComplete(key);
    kits.publisher().LevelComplete(level);
}

void SetAll(const std::vector<Ref<GameObject>>& objects, bool active) {
    // Empty slots in a model list are skipped.
    for (const Ref<GameObject>& o : objects)
        if (o)
            o->SetActive(active);
}

}  // namespace

void UnlockableController::Lock() {
    // Unlock(false) leaves out the level count and the report, so they are made here before it is
    // called. The object opens without punch, effects or feedback, yet still counts as a level.
    if (autoUnlock) {
        if (GameDataController* gdc = GameDataController::Instance.get()) {
            gdc->GameData.RaiseLevel();
            ReportLevelComplete(world(), gdc->GameData.TotalLevel, unlockKey);
            gdc->SaveGame();
        }
        Unlock(false);
        return;
    }
    // A repeated call must not invoke OnLock a second time.
    if (status == Status::Locked)
        return;
    status = Status::Locked;
    SetAll(lockedModels, true);
    SetAll(unlockedModels, false);
    SetAll(disableModels, false);
    OnLock.Invoke();
}

void UnlockableController::Disable() {
    if (status == Status::Disable)
        return;
    status = Status::Disable;
    SetAll(lockedModels, false);
    SetAll(unlockedModels, false);
    SetAll(disableModels, true);
}

void UnlockableController::Unlock(bool animate) {
    // Makes a second call harmless: no level is counted twice and OnUnlock is not invoked again.
    if (status == Status::Unlocked)
        return;
    GameDataController* gdc = GameDataController::Instance.get();
    if (animate && gdc) {
        gdc->GameData.RaiseLevel();
        ReportLevelComplete(world(), gdc->GameData.TotalLevel, unlockKey);
        gdc->SaveGame();
    }
    // Set before any listener runs, so a listener that reads the status finds the object open, and
    // one that calls Unlock again returns at once.
    status = Status::Unlocked;
    savedGame.Unlocked = true;

    SetAll(lockedModels, false);
    SetAll(disableModels, false);
    for (const Ref<GameObject>& o : unlockedModels) {
        if (!o)
            continue;
        o->SetActive(true);
        if (animate)
            tween::PunchScale(*o, Vec3(0, 1, 0), 0.4f, 5, 1).SetEase(Ease::OutElastic);
    }

    if (animate) {
        if (unlockEffects)
            unlockEffects->SetActive(true);
        if (LevelController* level = LevelController::instance.get()) {
            // Stays null when the level has no feedback set for this kind, and then nothing is
            // played.
            FeedbackPlayer* set = nullptr;
            switch (unlockType) {
                case UnlockType::Land:
                case UnlockType::Bridge:
                    set = level->areaUnlockFeedbacks.get();
                    break;
                case UnlockType::Chest:
                    set = level->chestOpenFeedbacks.get();
                    break;
                case UnlockType::Building:
                    set = level->buildingUnlockFeedbacks.get();
                    break;
            }
            if (set)
                set->PlayFeedbacks();
        }
    } else if (unlockType == UnlockType::Chest) {
        // A chest opened in an earlier run has handed out its tool already: it is not
        // shown again, and the tool stays owned whatever the game record says.
        if (auto* chest = GetComponent<ChestController>())
            chest->KeepTool();
        // The return below skips the common ending, so OnUnlock is invoked here as well; objects
        // blocked by this chest wait for it.
        OnUnlock.Invoke();
        gameObject().SetActive(false);
        return;
    }

    // Only tiles and bridges are part of the ground, so a chest or building leaves its neighbours
    // as they are.
    if (unlockType == UnlockType::Land || unlockType == UnlockType::Bridge)
        RefreshNeighbours();
    if (auto* tile = GetComponent<PlatformController>()) {
        tile->SetPlatformCorners();
        // The road of an opened tile grows in, also when restored from the save file.
        tile->SetRoadStatus(0, true);
    }
    if (auto* bridge = GetComponent<BridgeController>())
        bridge->SetColliders();
    if (auto* chest = GetComponent<ChestController>())
        chest->Unlock();
    if (platformsController)
        platformsController->SetGrass();
    OnUnlock.Invoke();
    // Writes the Unlocked flag set above; until this point it exists only in memory.
    SaveGame();
    // A paid unlock has saved the game record once already. This second save comes after the chest
    // and the OnUnlock listeners have run, so any change they made to the record is included.
    if (gdc)
        gdc->SaveGame();
}

void UnlockableController::RefreshNeighbours() {
    GameObject* centre = centerTransform.get();
    // Without a centre there is no origin for the probes, and without the registry no probe
    // length. While the registry reports that it is resolving, the probes are skipped as well.
    if (!centre || !platformsController || platformsController->resolving())
        return;
    const bool isTile = GetComponent<PlatformController>() != nullptr;
    std::vector<Vec3> directions = {-centre->right(), centre->right()};
    // A bridge is probed only along its right axis, with two rays; a tile also looks forward and
    // back, which makes four.
    if (isTile) {
        directions.push_back(centre->forward());
        directions.push_back(-centre->forward());
    }
    Physics& physics = world().System<Physics>();
    for (Vec3 dir : directions) {
        auto hit = physics.Raycast(centre->position(), dir, platformsController->raycastSize,
                                   layers.value);
        if (!hit)
            continue;
        GameObject* other = hit->gameObject();
        // Looks only on the object that was hit: a hit on something without an
        // UnlockablePlatformController of its own is ignored.
        if (auto* neighbour = other ? other->GetComponent<UnlockablePlatformController>() : nullptr)
            neighbour->RefreshAsNeighbour();
    }
}

// --- Price bookkeeping --------------------------------------------------------------------------

int UnlockableController::PriceIndex(const RawMaterial* rawMaterial) const {
    for (size_t i = 0; i < priceForUnlocks.size(); ++i)
        if (priceForUnlocks[i].rawMaterial == rawMaterial)
            return static_cast<int>(i);
    return -1;
}

int32_t UnlockableController::GetCurrentPrice(const RawMaterial* rawMaterial) const {
    const int i = PriceIndex(rawMaterial);
    if (i < 0)
        return 0;
    // A price of 50 with 20 paid leaves 30. The result is not clamped: 55 paid gives -5, so
    // callers must expect negative values.
    return priceForUnlocks[static_cast<size_t>(i)].materialCount - GetPaidPrice(rawMaterial);
}

int32_t UnlockableController::GetPaidPrice(const RawMaterial* rawMaterial) const {
    const int i = PriceIndex(rawMaterial);
    const auto& paid = savedGame.PaidMaterials;
    // A missing or too short record reads as nothing paid; this method never grows it,
    // AddToPaidPrice does.
    if (i < 0 || !paid || paid->size() <= static_cast<size_t>(i))
        return 0;
    return (*paid)[static_cast<size_t>(i)];
}

void UnlockableController::AddToPaidPrice(const RawMaterial* rawMaterial, int32_t val) {
    const int i = PriceIndex(rawMaterial);
    if (i < 0)
        return;
    auto& paid = savedGame.PaidMaterials;
    if (!paid)
        paid.emplace();
    // A record written before the level gained a price entry is shorter than the list:
    // it grows with zeros and keeps what was paid.
    if (paid->size() <= static_cast<size_t>(i))
        paid->resize(std::max(priceForUnlocks.size(), static_cast<size_t>(i) + 1), 0);
    (*paid)[static_cast<size_t>(i)] += val;
}

bool UnlockableController::AllPaymentCompleted() const {
    // An entry without a material cannot be paid; it must not hold the object shut.
    for (const PriceForUnlock& p : priceForUnlocks)
        if (p.rawMaterial && GetPaidPrice(p.rawMaterial) < p.materialCount)
            return false;
    return true;
}

// --- Save file
// ------------------------------------------------------------------------------------

void UnlockableController::SaveGame() {
    // Edit-time work such as keying must not create save files, and a file that could not be moved
    // aside must not be replaced.
    if (!IsPlaying(world()) || savingBlocked_)
        return;
    // With an empty key SaveName gives "/.save", a name that all objects without a key would
    // share.
    if (unlockKey.empty()) {
        std::fprintf(stderr, "%s: unlockable without a key (run tombwright-layout); not saved\n",
                     gameObject().Path().c_str());
        return;
    }
    // Written as tw::Status because inside this class plain Status means the nested enum. A failed
    // save is only reported; the state in memory stays as it is.
    if (tw::Status s = world().System<Storage>().Save(SaveName(), EncodeSavedGame(savedGame)); !s)
        std::fprintf(stderr, "%s\n", s.error().c_str());
}

void UnlockableController::LoadGame() {
    DataFolder& folder = world().System<Storage>().folder();
    const std::string name = SaveName();
    bool loaded = false;
    // A missing file is the normal case on a first run and is not reported.
    if (!unlockKey.empty() && folder.Exists(name)) {
        auto bytes = folder.Read(name);
        // A read error, a decoding error and the range check below all end in the same failed
        // record, so one branch handles every kind of unusable file.
        Result<SavedGame> record =
            bytes ? DecodeSavedGame(bytes.value()) : Result<SavedGame>(Error{bytes.error()});
        if (record) {
            std::vector<int32_t> prices;
            for (const PriceForUnlock& p : priceForUnlocks)
                prices.push_back(p.materialCount);
            if (tw::Status inRange = CheckSavedGameRanges(record.value(), prices); !inRange)
                record = Error{inRange.error()};
        }
        if (record) {
            savedGame = std::move(record).value();
            loaded = true;
            std::vector<int32_t> prices;
            for (const PriceForUnlock& p : priceForUnlocks)
                prices.push_back(p.materialCount);
            // Runs only on a record that passed the range check; each line it returns is printed
            // with the file name.
            const std::vector<std::string> lowered = ClampPaidToPrices(savedGame, prices);
            for (const std::string& line : lowered)
                std::fprintf(stderr, "%s%s: %s\n", folder.Root().string().c_str(), name.c_str(),
                             line.c_str());
        } else {
            std::fprintf(stderr, "%s%s: %s\n", folder.Root().string().c_str(), name.c_str(),
                         record.error().c_str());
            // Kept, never overwritten: the object starts afresh only once its old file is
            // safe aside.
            if (auto aside = folder.MoveAside(name); aside) {
                std::fprintf(stderr, "kept as %s; %s starts unpaid\n",
                             aside.value().string().c_str(), unlockKey.c_str());
            } else {
                std::fprintf(stderr, "%s; %s will not save over it\n", aside.error().c_str(),
                             unlockKey.c_str());
                // Without this flag the SaveGame at the end of this method would overwrite the
                // rejected file right away. Nothing in the class clears it, so the object does not
                // save again for as long as it lives.
                savingBlocked_ = true;
            }
        }
    }
    // Whatever happened above, PaidMaterials exists from here on and has at least one amount per
    // price entry. A loaded {7} with three prices becomes {7, 0, 0}; a longer record is not cut
    // here.
    if (!loaded) {
        savedGame = SavedGame{};
        savedGame.PaidMaterials.emplace(priceForUnlocks.size(), 0);
    } else if (!savedGame.PaidMaterials) {
        savedGame.PaidMaterials.emplace(priceForUnlocks.size(), 0);
    } else if (savedGame.PaidMaterials->size() < priceForUnlocks.size()) {
        savedGame.PaidMaterials->resize(priceForUnlocks.size(), 0);
    }
    // Writes back at once, so that a fresh record gets its file and amounts that were lowered or
    // added above reach the disk.
    SaveGame();
}

void UnlockableController::RemoveAllGame() {
    // Only the file is deleted. savedGame stays in memory, so a later SaveGame would write it out
    // again.
    if (unlockKey.empty())
        return;
    // Deleting drops any save of the file still on its way, so it cannot come back.
    if (tw::Status s = world().System<Storage>().folder().Delete(SaveName()); !s)
        std::fprintf(stderr, "%s\n", s.error().c_str());
}

}  // namespace tw
