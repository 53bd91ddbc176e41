// The reader of this save record, fed arbitrary bytes.
#include "fuzz/SaveRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    tw::fuzz::CheckSaveRoundTrip(
        data, size, [](std::span<const uint8_t> b) { return tw::DecodeSavedGame(b); },
        [](const auto& r) { return tw::EncodeSavedGame(r); },
        [](const auto& r) { return tw::SavedGameToJson(r); },
        [](const auto& j) { return tw::SavedGameFromJson(j); });
    return 0;
}
