// The grave pay-outs file, fed arbitrary bytes: a file the reader takes owes each grave 1 to
// 5 coins, and what the game writes for it reads back the same.
#include <span>

#include "fuzz/FuzzSupport.h"
#include "game/graves/GravePayouts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto debts = tw::GravePayouts::Parse(std::span<const uint8_t>(data, size));
    if (!debts) {
        if (debts.error().empty())
            tw::fuzz::Fail("a refused pay-out file without a reason");
        return 0;
    }
    for (const auto& [key, coins] : debts.value())
        if (key.empty() || coins < 1 || coins > tw::GravePayouts::kGravePays)
            tw::fuzz::Fail("a debt out of range was taken", key);
    const std::string text = tw::GravePayouts::Encode(debts.value());
    auto again = tw::GravePayouts::Parse(
        std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (!again)
        tw::fuzz::Fail("the rewritten file was refused", again.error());
    if (again.value() != debts.value())
        tw::fuzz::Fail("the rewritten file reads differently", text);
    return 0;
}
