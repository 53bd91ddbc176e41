// The reader of this save record, fed arbitrary bytes.
#include "fuzz/SaveRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tw::fuzz::CheckSaveRoundTrip(
        data, size, [](std::span<const uint8_t> b) { return tw::DecodeGameData(b); },
        [](const auto& r) { return tw::EncodeGameData(r); },
        [](const auto& r) { return tw::GameDataToJson(r); },
        [](const auto& j) { return tw::GameDataFromJson(j); });
    return 0;
}
