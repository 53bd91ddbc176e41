// The game record: the ledger, onboarding, tool and consent flags. One live instance, owned by
// the game-data controller, which loads it at start and saves it after every change. The
// members are in save-file order and keep the record's own names.
#pragma once

#include <cstdint>
#include <optional>

#include "game/state/GuidanceList.h"
#include "game/state/MaterialLedger.h"
#include "game/state/MaterialType.h"

namespace tw::Models {

class GameData {
public:
    int32_t TotalLevel = 0;  // unlocks completed; shown as the level number
    bool InAppReviewCompleted = false;
    bool NoAds = false;
    bool SoundOff = false;
    bool HapticOff = false;
    bool IsGDPRCountry = false;
    int32_t Keys = 0;
    bool OnBoardCompleted = false;
    bool walkTutorial = false;
    bool firstSpawn = true;
    bool AxeUnlocked = false;
    bool HammerUnlocked = false;
    bool PickaxeUnlocked = false;
    bool ShovelUnlocked = false;
    MaterialLedger Materials;
    std::optional<GuidanceList> completedGuidances;  // absent until the first id is recorded

    /// The count of `materialType`, 0 when it has no entry; never inserts.
    int32_t GetMaterialCount(MaterialType materialType) const;
    /// Adds `count` (may be negative) to the entry, inserting it when missing. The result
    /// saturates to 0..INT32_MAX: it never wraps and never goes below 0. Returns the new
    /// count. Does not save.
    int32_t AddMaterial(MaterialType materialType, int32_t count);
    /// Sets the entry to `count` clamped to 0..INT32_MAX, inserting it when missing; an
    /// existing entry keeps its place. Returns the count set. Does not save.
    int32_t SetMaterial(MaterialType materialType, int32_t count);

    /// One more unlock completed: TotalLevel + 1, staying at INT32_MAX. Returns the level.
    int32_t RaiseLevel();

    bool operator==(const GameData&) const = default;
};

}  // namespace tw::Models
