// The persistent records of an unlockable and of a grave, each saved to its own file.
// UnlockableController::SavedGame and GraveController::SaveGrave are these types.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace tw {

struct SavedGameRecord {
    bool Unlocked = false;
    /// Per entry of the unlockable's price list, the amount paid so far; absent until set.
    std::optional<std::vector<int32_t>> PaidMaterials;

    bool operator==(const SavedGameRecord&) const = default;
};

enum class GraveState : int32_t {
    original = 0,
    digged = 1,
    coffinCompleted = 2,
    fullyCompleted = 3
};

struct SaveGraveRecord {
    GraveState graveState = GraveState::original;
    float digProgress = 0;  // same scale as the grave's maxProgress

    bool operator==(const SaveGraveRecord&) const = default;
};

}  // namespace tw
