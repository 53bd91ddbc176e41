// The machines' own files (queue and stock), fed arbitrary bytes: a file the reader takes
// holds only counts from 0, and what the game writes for it reads back the same.
#include <span>

#include "fuzz/FuzzSupport.h"
#include "game/production/MachineFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto file = tw::ParseMachineFile(std::span<const uint8_t>(data, size), {"version"});
    if (!file) {
        if (file.error().empty())
            tw::fuzz::Fail("a refused machine file without a reason");
        return 0;
    }
    for (const auto& [name, value] : file->values)
        if (value < 0)
            tw::fuzz::Fail("a negative count was taken", name);
    for (int32_t value : file->stock)
        if (value < 0)
            tw::fuzz::Fail("a negative stock count was taken");
    const std::string text = tw::EncodeMachineFile(file.value());
    auto again = tw::ParseMachineFile(
        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), {"version"});
    if (!again)
        tw::fuzz::Fail("the rewritten file was refused", again.error());
    if (again->values != file->values || again->stock != file->stock)
        tw::fuzz::Fail("the rewritten file reads differently", text);
    return 0;
}
