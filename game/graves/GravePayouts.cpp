/*
 * Remembers, by grave key, the coins that finished graves have yet to pay, in a map backed by one
 * JSON file. A grave notes its debt as its last drop starts and settles it when the marker's coins
 * land, so a game ended in between still pays on the next activation. Every query or change loads
 * the file first, and a change then rewrites it whole.
 */
#include "game/graves/GravePayouts.h"

#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "game/state/SideFile.h"
#include "game/world/EditTime.h"
#include "platform/storage/Storage.h"

namespace tw {

namespace {
constexpr size_t kMaxKeyLength = 256;

using Json = nlohmann::json;

/// True when no array or object in `bytes` nests deeper than `limit`; checked before
/// parsing so a hostile file cannot make the parser recurse without end.
bool NestingWithin(std::span<const uint8_t> bytes, int limit) {
    // Brackets inside strings don't count, so a key such as "a[[[[[" stays at depth 2.
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (uint8_t c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > limit)
                return false;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return true;
}

}  // namespace

Result<GravePayouts::Debts> GravePayouts::Parse(std::span<const uint8_t> bytes) {
    if (bytes.size() > kMaxBytes)
        return Error{std::to_string(bytes.size()) + " bytes, above the " +
                     std::to_string(kMaxBytes) + " the pay-outs can take"};
    if (!NestingWithin(bytes, 4))
        return Error{"nested deeper than {\"owed\": {...}}"};
    // The last argument turns exceptions off: bad text gives a discarded value instead.
    const Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded())
        return Error{"not valid JSON"};
    // The presence check must come before the lookup below, since a const Json can't add a missing
    // key.
    if (!j.is_object() || !j.contains("owed") || j.size() != 1)
        return Error{"expected {\"owed\": {...}}"};
    const Json& owed = j["owed"];
    if (!owed.is_object())
        return Error{"owed: expected an object"};
    Debts out;
    for (auto it = owed.begin(); it != owed.end(); ++it) {
        if (it.key().empty() || it.key().size() > kMaxKeyLength)
            return Error{"owed: a grave key is empty or too long"};
        // An unsigned value too big for long long turns negative here, so it is refused too.
        if (!it->is_number_integer() || it->get<long long>() <= 0 ||
            it->get<long long>() > kGravePays)
            return Error{"owed." + it.key() + ": expected a whole number of coins in 1.." +
                         std::to_string(kGravePays)};
        out.emplace(it.key(), static_cast<int32_t>(it->get<long long>()));
    }
    return out;
}

std::string GravePayouts::Encode(const Debts& debts) {
    Json owed = Json::object();
    for (auto& [key, coins] : debts)
        owed[key] = coins;
    return Json{{"owed", owed}}.dump() + "\n";
}

void GravePayouts::Load() {
    if (loaded_)
        return;
    // Set before reading, so a refused file leaves the map empty and isn't read again.
    loaded_ = true;
    if (auto debts = LoadSideFile<Debts>(world_, kFileName, kMaxBytes, &GravePayouts::Parse))
        owed_ = std::move(*debts);
}

int32_t GravePayouts::Owed(const std::string& key) {
    Load();
    auto it = owed_.find(key);
    return it == owed_.end() ? 0 : it->second;
}

void GravePayouts::Owe(const std::string& key, int32_t coins) {
    if (key.empty() || coins <= 0)
        return;
    Load();
    // Replaces rather than adds: noting 5 coins twice for one grave still owes 5, which keeps the
    // value within what Parse accepts.
    owed_[key] = coins;
    Save();
}

void GravePayouts::Settle(const std::string& key) {
    Load();
    // Settling a key with no debt writes nothing.
    if (owed_.erase(key) > 0)
        Save();
}

void GravePayouts::Save() {
    // Outside play the map still changes, but the file doesn't.
    if (!IsPlaying(world_))
        return;
    const std::string text = Encode(owed_);
    if (Status s = world_.System<Storage>().Save(kFileName, {text.begin(), text.end()}); !s)
        std::fprintf(stderr, "%s\n", s.error().c_str());
}

}  // namespace tw
