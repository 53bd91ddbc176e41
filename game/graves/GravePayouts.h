// Coins that finished graves still owe the player, kept in "/GravePayouts.json" beside the
// save files. A grave's own file says it is finished as soon as its last delivery starts,
// but the coins reach the ledger only when the pay-out marker lands; a game that ends in
// between would otherwise lose them for good, since a finished grave never pays again. A
// grave records what it owes before it saves itself finished and clears the debt when the
// marker credits; a grave that loads finished and still owes pays again.
//
// The file: {"owed": {"<grave key>": <coins>, ...}}. Written through Storage like every
// save; read once, with a size cap, on first use. A damaged file is reported on one line
// naming the file and the field, moved into rejected/ (so is one over the size cap), and the
// game goes on owing nothing; one that cannot be read at all is reported and left alone, and
// this run does not save over it.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Result.h"
#include "platform/core/World.h"

namespace tw {

class GravePayouts : public WorldSystem {
public:
    static constexpr std::string_view kFileName = "/GravePayouts.json";
    /// Far above any island's worth of graves.
    static constexpr size_t kMaxBytes = 64u << 10;
    /// Coins one finished grave pays: the most a grave can owe.
    static constexpr int32_t kGravePays = 5;

    using Debts = std::map<std::string, int32_t, std::less<>>;
    /// The debts in `bytes`, or the reason (naming the field) they are refused.
    static Result<Debts> Parse(std::span<const uint8_t> bytes);
    /// The file's bytes for `debts`, as Parse reads them back.
    static std::string Encode(const Debts& debts);

    explicit GravePayouts(World& world) : world_(world) {}

    /// Coins the grave with `key` still owes; 0 when nothing is owed.
    int32_t Owed(const std::string& key);
    /// Records that the grave owes `coins` (replacing what it owed) and asks for a save.
    /// Ignored for an empty key: a grave without a key keeps no files.
    void Owe(const std::string& key, int32_t coins);
    /// The grave's debt is paid: forgets it and asks for a save.
    void Settle(const std::string& key);

private:
    void Load();
    void Save();

    World& world_;
    bool loaded_ = false;
    Debts owed_;
};

}  // namespace tw
