// The ranges a loaded record must keep before the game plays it. The readers of SaveFormat
// check the layout of a file; these check what its numbers mean against the level: a count
// below 0 or a progress that is not a number would strand a game, so such a record is refused
// whole, with one line naming the field, like a damaged file. A price paid past its amount is
// what a lowered price in a new version of the level leaves behind: it counts as paid in full,
// so an update never closes again what a player opened. The save tool shows any record the
// reader takes, in range or not.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "game/state/GameData.h"
#include "game/state/SaveRecords.h"
#include "platform/core/Result.h"

namespace tw {

/// Ledger counts and TotalLevel from 0.
Status CheckGameDataRanges(const Models::GameData& data);

/// `prices`: the amount of every entry of the unlockable's price list, in order. Ok when
/// PaidMaterials has no more entries than the list and none is below 0.
Status CheckSavedGameRanges(const SavedGameRecord& record, std::span<const int32_t> prices);
/// Brings every paid amount beyond its price down to the price (paid in full); one line for
/// each, naming the field, or none when nothing was beyond.
std::vector<std::string> ClampPaidToPrices(SavedGameRecord& record,
                                           std::span<const int32_t> prices);

/// Ok when digProgress is a finite number in 0..`maxProgress`.
Status CheckSaveGraveRanges(const SaveGraveRecord& record, float maxProgress);

}  // namespace tw
