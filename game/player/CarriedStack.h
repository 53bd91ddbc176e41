// What the worker carries, kept in "/WorkerStack.json" beside the save files so that a coffin
// on its back at quit is on its back again at the next start: the ledger counts carried items,
// and an item it counts must stand somewhere in the world to be delivered.
//
// The file: {"stack": ["Coffin", "TombStone", ...]}, bottom first. The worker saves it in the
// frame its stack changes and rebuilds its stack from it at its first frame; converter machines
// that build their output piles from the ledger leave out what the worker carries. A damaged
// file, or one longer than the stack can hold, is reported on one line naming the field and
// moved into rejected/; the worker then starts with an empty stack (what it carried stays in
// the ledger, as before).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/state/MaterialType.h"
#include "platform/core/Result.h"
#include "platform/core/World.h"

namespace tw {

class CarriedStack : public WorldSystem {
public:
    static constexpr std::string_view kFileName = "/WorkerStack.json";
    static constexpr size_t kMaxBytes = 4096;

    /// The kinds in `bytes`, bottom first; refused when longer than `most` or naming a kind
    /// this build does not know.
    static Result<std::vector<MaterialType>> Parse(std::span<const uint8_t> bytes, size_t most);

    explicit CarriedStack(World& world) : world_(world) {}

    /// What the worker carries (or, before its first frame, carried when the last game ended),
    /// bottom first.
    const std::vector<MaterialType>& Items();
    /// Items of `kind` among Items().
    int32_t Count(MaterialType kind);
    /// Records the worker's stack as it is now and asks for a save when it changed.
    void Record(std::span<const MaterialType> items);

private:
    void Load();

    World& world_;
    bool loaded_ = false;
    std::vector<MaterialType> items_;
};

}  // namespace tw
