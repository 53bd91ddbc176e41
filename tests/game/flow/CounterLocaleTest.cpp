// HUD counters written with the player's decimal separator.
#include <gtest/gtest.h>

#include "game/flow/UIController.h"
#include "platform/core/NumberLocale.h"

namespace tw::test {
namespace {

TEST(CounterLocaleTest, AbbreviatedCountsUseThePlayersSeparator) {
    struct Case {
        const char* separator;
        int32_t value;
        const char* text;
    };
    const Case cases[] = {
        {",", 1500, "1,5k"},
        {",", 2500000, "2,5b"},
        {",", 2000, "2k"},
        {",", 999, "999"},
        {",", -5, "-5"},
        {",", 12345, "12,3k"},
        {"\u066b", 1500, "1\u066b5k"},  // Arabic decimal separator, two bytes in UTF-8
        {".", 1500, "1.5k"},
    };
    for (const Case& c : cases) {
        SetDecimalSeparator(c.separator);
        EXPECT_EQ(UIController::EditString(c.value), c.text) << c.separator << " " << c.value;
    }
    SetDecimalSeparator(".");
}

}  // namespace
}  // namespace tw::test
