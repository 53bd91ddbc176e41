// The ranges a loaded record must keep, over the edge values of every count and progress
// field: what the game accepts, and the field a refusal names.
#include "game/state/SaveRanges.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace tw {
namespace {

// One row of the table below. The text in field is both the trace label and the complete message a
// refusal must give, so a reworded message fails here too.
struct Case {
    const char* field;  // as the refusal names it; empty when the value is accepted
    // Held as a callable so each check runs inside the loop, under its row's trace; two rows also
    // capture a local value.
    std::function<Status()> check;
};

// The valid coin count beside the wood means a refusal has to pick out the bad material by name,
// not merely notice that one exists.
Status Ledger(int32_t wood) {
    Models::GameData g;
    g.Materials.Set(MaterialType::Coin, 3);
    g.Materials.Set(MaterialType::Wood, wood);
    return CheckGameDataRanges(g);
}
Status Level(int32_t level) {
    Models::GameData g;
    g.TotalLevel = level;
    return CheckGameDataRanges(g);
}
// A price list of 20 coins and 5 wood; `coins` paid toward the first.
Status Paid(int32_t coins) {
    SavedGameRecord r;
    r.PaidMaterials = std::vector<int32_t>{coins, 5};
    // The second entry is paid exactly, 5 of 5, so just entry 0 can cause a refusal and the
    // expected message carries index 0.
    const int32_t prices[] = {20, 5};
    return CheckSavedGameRanges(r, prices);
}
// The 100 passed here is the upper bound quoted in the messages as 0..100; both ends are accepted.
Status Progress(float p) {
    SaveGraveRecord r;
    r.graveState = GraveState::original;
    r.digProgress = p;
    return CheckSaveGraveRanges(r, 100);
}

TEST(SaveRanges, EdgeValuesOfEveryCountAndProgressField) {
    // NaN compares false with both bounds, so a test of the form p < 0 or p > 100 would let it
    // through. It needs a finiteness check of its own, with its own message.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The messages print floats to six significant digits: INT_MAX becomes 2147483648 as a float
    // and shows as 2.14748e+09. 3e38 still fits in a float, so it is refused by range and not as
    // infinite.
    const Case cases[] = {
        {"", [] { return Ledger(0); }},
        {"", [] { return Ledger(INT_MAX); }},
        {"field Materials.Wood: -1 is below 0", [] { return Ledger(-1); }},
        {"field Materials.Wood: -2147483648 is below 0", [] { return Ledger(INT_MIN); }},
        {"", [] { return Level(0); }},
        {"", [] { return Level(INT_MAX); }},
        {"field TotalLevel: -1 is below 0", [] { return Level(-1); }},
        {"field TotalLevel: -2147483648 is below 0", [] { return Level(INT_MIN); }},
        {"", [] { return Paid(0); }},
        {"", [] { return Paid(20); }},
        {"field PaidMaterials[0]: -1 is below 0", [] { return Paid(-1); }},
        {"field PaidMaterials[0]: -2147483648 is below 0", [] { return Paid(INT_MIN); }},
        {"", [] { return Paid(21); }},  // beyond the price: brought down, below
        {"", [] { return Paid(INT_MAX); }},
        {"", [] { return Progress(0); }},
        {"", [] { return Progress(100); }},
        {"field digProgress: -1 is outside 0..100", [] { return Progress(-1); }},
        {"field digProgress: 100.5 is outside 0..100", [] { return Progress(100.5f); }},
        {"field digProgress: -2.14748e+09 is outside 0..100",
         [] { return Progress(static_cast<float>(INT_MIN)); }},
        {"field digProgress: 2.14748e+09 is outside 0..100",
         [] { return Progress(static_cast<float>(INT_MAX)); }},
        {"field digProgress: 3e+38 is outside 0..100", [] { return Progress(3e38f); }},
        {"field digProgress: -3e+38 is outside 0..100", [] { return Progress(-3e38f); }},
        {"field digProgress: nan is not a finite number", [nan] { return Progress(nan); }},
        {"field digProgress: inf is not a finite number", [inf] { return Progress(inf); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const Status s = c.check();
        // Looks at the first character because comparing the pointer with "" would compare
        // addresses, not text.
        if (*c.field == '\0') {
            EXPECT_TRUE(s.ok()) << s.error();
        } else {
            // Ends the test before error() is read from a status that is ok.
            ASSERT_FALSE(s.ok());
            EXPECT_EQ(s.error(), c.field);
        }
    }
}

TEST(SaveRanges, APaidAmountBeyondItsPriceCountsAsPaidInFull) {
    // What a lowered price leaves in the save of a player who paid the old one.
    const int32_t prices[] = {20, 5, 0};
    SavedGameRecord r;
    // One above its price, one equal to it, and the largest value against a price of 0. The equal
    // entry stays as it is and yields no message.
    r.PaidMaterials = std::vector<int32_t>{21, 5, INT_MAX};
    const std::vector<std::string> said = ClampPaidToPrices(r, prices);
    EXPECT_EQ(*r.PaidMaterials, (std::vector<int32_t>{20, 5, 0}));
    EXPECT_EQ(said, (std::vector<std::string>{
                        "field PaidMaterials[0]: 21 is beyond its price of 20; counted as paid "
                        "in full",
                        "field PaidMaterials[2]: 2147483647 is beyond its price of 0; counted as "
                        "paid in full"}));
    // The first call changed the record in place, so a second finds each amount within its price.
    EXPECT_TRUE(ClampPaidToPrices(r, prices).empty()) << "nothing left to bring down";
}

TEST(SaveRanges, APaidListLongerThanThePriceListIsRefusedAndAShorterOneKept) {
    const int32_t prices[] = {20};
    SavedGameRecord r;
    // Parentheses make 100000 zeros; braces would make the two entries 100000 and 0. Zero is a
    // valid amount, so the length alone causes the refusal.
    r.PaidMaterials = std::vector<int32_t>(100000, 0);
    const Status s = CheckSavedGameRanges(r, prices);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.error(), "field PaidMaterials: 100000 entries for a price list of 1");
    r.PaidMaterials = std::vector<int32_t>{};
    EXPECT_TRUE(CheckSavedGameRanges(r, prices).ok()) << "grows with zeros when loaded";
    // Unlike the empty list above, the field now holds no list at all, and the check must accept
    // that without reading it.
    r.PaidMaterials.reset();
    EXPECT_TRUE(CheckSavedGameRanges(r, prices).ok());
}

}  // namespace
}  // namespace tw
