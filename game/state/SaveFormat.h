// Save-file streams: the game record, an unlockable's record and a grave's record, each as
// one MS-NRBF object graph laid out exactly as the .NET binary formatter lays out the same
// record, so files move between the original build and this one in both directions.
//
// The writer reproduces the formatter's record order and object numbering. The reader is
// strict: it accepts only the record types, library and classes of these three files with
// their exact member lists, and rejects anything else with a one-line reason (which names
// the byte offset where it can). It allocates in proportion to the bytes it is given and
// its nesting depth is fixed by the classes, not by the data.
//
// Bookkeeping the stream stores (the ledger's Version and HashSize, the guidance list's
// capacity and version) is carried through decode and encode, so decoding a file and
// encoding the result gives back the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "game/state/GameData.h"
#include "game/state/SaveRecords.h"
#include "platform/core/Result.h"

namespace tw {

/// Which record a save stream holds, by its root class.
enum class SaveKind : uint8_t {
    Game,        // Models.GameData, "/GameData.save"
    Unlockable,  // UnlockableController+SavedGame
    Grave,       // GraveController+SaveGrave
};

/// "game", "unlockable" or "grave".
std::string_view SaveKindName(SaveKind kind);
/// The kind named by SaveKindName, or nothing.
std::optional<SaveKind> ParseSaveKind(std::string_view name);

/// The game record as a stream. Never fails.
std::vector<uint8_t> EncodeGameData(const Models::GameData& data);
/// The game record of `bytes`; fails unless the whole stream is a valid game record file.
Result<Models::GameData> DecodeGameData(std::span<const uint8_t> bytes);

/// An unlockable's record as a stream; an absent PaidMaterials is written as null.
std::vector<uint8_t> EncodeSavedGame(const SavedGameRecord& record);
Result<SavedGameRecord> DecodeSavedGame(std::span<const uint8_t> bytes);

/// A grave's record as a stream.
std::vector<uint8_t> EncodeSaveGrave(const SaveGraveRecord& record);
Result<SaveGraveRecord> DecodeSaveGrave(std::span<const uint8_t> bytes);

/// The kind of record `bytes` holds. Fails when the stream is not a valid save file of any
/// kind, so a success means the matching Decode succeeds too.
Result<SaveKind> DetectSaveKind(std::span<const uint8_t> bytes);

}  // namespace tw
