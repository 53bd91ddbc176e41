#include "game/graves/GravePayouts.h"

#include <cstdio>
#include <limits>

#include <nlohmann/json.hpp>

#include "game/world/EditTime.h"
#include "platform/storage/Storage.h"

namespace tw {

namespace {
constexpr size_t kMaxKeyLength = 256;

using Json = nlohmann::json;

/// True when no array or object in `bytes` nests deeper than `limit`; checked before
/// parsing so a hostile file cannot make the parser recurse without end.
bool NestingWithin(const std::vector<uint8_t>& bytes, int limit) {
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

/// The debts of `bytes`, or the field that is wrong.
Result<std::map<std::string, int32_t, std::less<>>> Parse(const std::vector<uint8_t>& bytes) {
    if (!NestingWithin(bytes, 4))
        return Error{"nested deeper than {\"owed\": {...}}"};
    const Json j = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded())
        return Error{"not valid JSON"};
    if (!j.is_object() || !j.contains("owed") || j.size() != 1)
        return Error{"expected {\"owed\": {...}}"};
    const Json& owed = j["owed"];
    if (!owed.is_object())
        return Error{"owed: expected an object"};
    std::map<std::string, int32_t, std::less<>> out;
    for (auto it = owed.begin(); it != owed.end(); ++it) {
        if (it.key().empty() || it.key().size() > kMaxKeyLength)
            return Error{"owed: a grave key is empty or too long"};
        if (!it->is_number_integer() || it->get<long long>() <= 0 ||
            it->get<long long>() > std::numeric_limits<int32_t>::max())
            return Error{"owed." + it.key() + ": expected a positive whole number of coins"};
        out.emplace(it.key(), static_cast<int32_t>(it->get<long long>()));
    }
    return out;
}
}  // namespace

void GravePayouts::Load() {
    if (loaded_)
        return;
    loaded_ = true;
    DataFolder& folder = world_.System<Storage>().folder();
    if (!folder.Exists(kFileName))
        return;
    auto path = folder.Path(kFileName);
    const std::string shown = path ? path.value().string() : std::string(kFileName);
    auto bytes = path ? ReadWholeFile(path.value(), kMaxBytes)
                      : Result<std::vector<uint8_t>>(Error{path.error()});
    if (!bytes) {
        // Perhaps a good file on a busy device: left alone, and not saved over this run.
        std::fprintf(stderr, "%s: %s; grave pay-outs will not be saved over it\n", shown.c_str(),
                     bytes.error().c_str());
        savingBlocked_ = true;
        return;
    }
    auto parsed = Parse(bytes.value());
    if (parsed) {
        owed_ = std::move(parsed).value();
        return;
    }
    std::fprintf(stderr, "%s: %s\n", shown.c_str(), parsed.error().c_str());
    if (auto aside = folder.MoveAside(kFileName); aside) {
        std::fprintf(stderr, "the unreadable grave pay-outs were kept as %s\n",
                     aside.value().string().c_str());
    } else {
        std::fprintf(stderr, "%s; grave pay-outs will not be saved over it\n",
                     aside.error().c_str());
        savingBlocked_ = true;
    }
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
    owed_[key] = coins;
    Save();
}

void GravePayouts::Settle(const std::string& key) {
    Load();
    if (owed_.erase(key) > 0)
        Save();
}

void GravePayouts::Save() {
    if (!IsPlaying(world_) || savingBlocked_)
        return;
    Json owed = Json::object();
    for (auto& [key, coins] : owed_)
        owed[key] = coins;
    const std::string text = Json{{"owed", owed}}.dump() + "\n";
    if (Status s = world_.System<Storage>().Save(kFileName, {text.begin(), text.end()}); !s)
        std::fprintf(stderr, "%s\n", s.error().c_str());
}

}  // namespace tw
