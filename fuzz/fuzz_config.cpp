// The settings file reader (the platform kits' keys), fed an arbitrary file.
#include "fuzz/FuzzSupport.h"
#include "platform/kits/Kits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = tw::fuzz::ScratchDir() / "settings.json";
    tw::fuzz::WriteFile(file, data, size);
    auto settings = tw::KitSettings::Load(file);
    if (!settings && settings.error().find(file.string()) == std::string::npos)
        tw::fuzz::Fail("a rejected settings file whose message does not name it", settings.error());
    return 0;
}
