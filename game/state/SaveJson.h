// The three save records as JSON, for inspecting and hand-editing save files. The layout
// names each field as the record does and includes the bookkeeping a file stores, so a record
// read from JSON encodes to the same bytes as the record the JSON was made from:
//
//   {"kind": "game", "TotalLevel": 3, ..., "ShovelUnlocked": false,
//    "Materials": {"Version": 12, "HashSize": 17,
//                  "entries": [{"kind": "Wood", "count": 3}, ...]},      (null: no map)
//    "completedGuidances": {"ids": ["guidance-4", null], "capacity": 4, "version": 2}}
//                                                                                   (or null)
// A ledger kind this build has no name for is its number; a null id is a guidance item
// recorded without an id.
//   {"kind": "unlockable", "Unlocked": true, "PaidMaterials": [10, 0]}   (array or null)
//   {"kind": "grave", "graveState": "digged", "digProgress": 2.5}
//
// The readers are strict: every field must be present with its type, integers must fit 32
// bits, and unknown fields are refused, so a typo is reported rather than dropped. "kind" is
// optional on input but must match when given.
#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

#include "game/state/GameData.h"
#include "game/state/SaveRecords.h"
#include "platform/core/Result.h"

namespace tw {

nlohmann::ordered_json GameDataToJson(const Models::GameData& data);
Result<Models::GameData> GameDataFromJson(const nlohmann::ordered_json& json);

nlohmann::ordered_json SavedGameToJson(const SavedGameRecord& record);
Result<SavedGameRecord> SavedGameFromJson(const nlohmann::ordered_json& json);

nlohmann::ordered_json SaveGraveToJson(const SaveGraveRecord& record);
Result<SaveGraveRecord> SaveGraveFromJson(const nlohmann::ordered_json& json);

/// `text` parsed as one JSON value, or the parser's reason with line and column.
Result<nlohmann::ordered_json> ParseJsonText(std::string_view text);

}  // namespace tw
