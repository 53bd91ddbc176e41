/*
 * Turns the settings into a small JSON object and back. The decoder starts from a default
 * PlayerSettings and overwrites what the object holds; the first problem it meets ends the
 * decoding with an error that starts with the file name.
 */
#include "game/state/PlayerSettings.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "game/state/SaveJson.h"
#include "platform/core/MessageText.h"

namespace tw {

namespace {
constexpr std::string_view kFile = "Settings.json";
}  // namespace

std::vector<uint8_t> EncodePlayerSettings(const PlayerSettings& s) {
    nlohmann::ordered_json j;
    j["ShadowsOff"] = s.ShadowsOff;
    const std::string text = j.dump() + "\n";
    return {text.begin(), text.end()};
}

Result<PlayerSettings> DecodePlayerSettings(std::span<const uint8_t> bytes) {
    auto parsed =
        ParseJsonText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (!parsed)
        return Error{std::string(kFile) + ": " + parsed.error()};
    const nlohmann::ordered_json& j = parsed.value();
    if (!j.is_object())
        return Error{std::string(kFile) + ": not a JSON object"};
    PlayerSettings s;
    // An empty object runs this loop zero times and yields the defaults. A field added to the
    // encoder needs its branch here too, or the files it writes are rejected.
    for (const auto& [key, value] : j.items()) {
        if (key != "ShadowsOff")
            return Error{std::string(kFile) + ": unknown field " + QuoteText(key)};
        if (!value.is_boolean())
            return Error{std::string(kFile) + ": field \"ShadowsOff\" is not true or false"};
        s.ShadowsOff = value.get<bool>();
    }
    return s;
}

}  // namespace tw
