// Guide texts count and type UTF-16 code units while labels hold UTF-8.
#include <gtest/gtest.h>

#include "game/guidance/Utf16.h"

namespace tw::test {
namespace {

TEST(Utf16Test, LengthsAndPrefixesInCodeUnits) {
    struct Case {
        const char* text;
        int32_t length;
        int32_t units;
        const char* prefix;
    };
    const Case cases[] = {
        {"", 0, 3, ""},
        {"Wood", 4, 2, "Wo"},
        {"Wood", 4, 9, "Wood"},
        {"Wood", 4, 0, ""},
        {"Wood", 4, -1, ""},
        {"caf\xc3\xa9!", 5, 4, "caf\xc3\xa9"},  // two bytes, one unit
        {"\xe2\x82\xac"
         "5",
         2, 1, "\xe2\x82\xac"},  // three bytes, one unit
        {"A\xf0\x9f\x98\x80"
         "B",
         4, 2, "A"},  // a pair: not half of it
        {"A\xf0\x9f\x98\x80"
         "B",
         4, 3, "A\xf0\x9f\x98\x80"},
        {"A\xff"
         "B",
         3, 2, "A\xff"},               // a stray byte is one unit
        {"A\xe2\x82", 3, 2, "A\xe2"},  // a cut-off sequence too
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf16Length(c.text), c.length) << c.text;
        EXPECT_EQ(Utf16Prefix(c.text, c.units), c.prefix) << c.text << " / " << c.units;
    }
}

}  // namespace
}  // namespace tw::test
