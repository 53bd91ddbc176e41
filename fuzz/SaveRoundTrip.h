// What every accepted save file must allow, for any of the three records: encoding the
// record again gives a file the reader takes back as the same record, and the JSON that
// `tombwright-save show` prints is accepted by `tombwright-save write` as that record.
#pragma once

#include <nlohmann/json.hpp>
#include <span>

#include "fuzz/FuzzSupport.h"
#include "game/state/SaveFormat.h"
#include "game/state/SaveJson.h"

namespace tw::fuzz {

template <typename Decode, typename Encode, typename ToJson, typename FromJson>
void CheckSaveRoundTrip(const uint8_t* data, size_t size, Decode decode, Encode encode,
                        ToJson toJson, FromJson fromJson) {
    auto record = decode(std::span<const uint8_t>(data, size));
    if (!record)
        return;
    const auto shown = toJson(record.value());

    const auto again = decode(encode(record.value()));
    if (!again)
        Fail("the re-encoded record was rejected", again.error());
    if (toJson(again.value()) != shown)
        Fail("the re-encoded record differs", shown.dump());

    const std::string text = shown.dump(2);
    auto parsed = ParseJsonText(text);
    if (!parsed)
        Fail("the shown JSON does not parse", parsed.error());
    auto written = fromJson(parsed.value());
    if (!written)
        Fail("write refuses what show printed", written.error());
    if (toJson(written.value()) != shown)
        Fail("write makes another record of what show printed", text);
}

}  // namespace tw::fuzz
