// Loose coins placed in the level that the player has picked up, kept in "/PickedCoins.json"
// beside the save files, so a restart never hands them out again. A coin is recorded in the
// frame its coins reach the ledger, which saves the game record in that same frame: the two
// reach the disk together.
//
// The file: {"picked": ["<coin's object path>", ...]}. Read once, on first use, through
// Storage like every save; a damaged file is reported in one line naming the field, moved
// into rejected/, and every coin is handed out again (nothing is lost, at worst a coin is
// found twice).
#pragma once

#include <set>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Result.h"
#include "platform/core/World.h"

namespace tw {

class PickedCoins : public WorldSystem {
public:
    static constexpr std::string_view kFileName = "/PickedCoins.json";
    /// Far above any level's loose coins.
    static constexpr size_t kMaxBytes = 64u << 10;
    static constexpr size_t kMaxCoins = 1024;
    static constexpr size_t kMaxPathBytes = 1024;

    using Paths = std::set<std::string, std::less<>>;
    /// The coins in `bytes`, or the reason (naming the field) they are refused.
    static Result<Paths> Parse(std::span<const uint8_t> bytes);

    explicit PickedCoins(World& world) : world_(world) {}

    /// True when the coin at object path `path` was picked up in this or an earlier game.
    bool Picked(std::string_view path);
    /// Records the coin at `path` as picked up and asks for a save.
    void Pick(const std::string& path);

private:
    void Load();

    World& world_;
    bool loaded_ = false;
    Paths picked_;
};

}  // namespace tw
