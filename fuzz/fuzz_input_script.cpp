// The input-script reader, fed arbitrary text.
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "platform/input/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The length is passed along because the fuzzer's bytes have no terminating zero and may
    // contain zeros.
    auto script = tw::InputScript::Parse(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt");
    // Refusing a script is fine; only an error lacking the name passed above aborts.
    if (!script && script.error().find("fuzz.txt") == std::string::npos)
        tw::fuzz::Fail("a rejected script whose message does not name the file", script.error());
    return 0;
}
