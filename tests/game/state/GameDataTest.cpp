// The game record's ledger operations and the bookkeeping of the ledger and the id list,
// which must evolve as the save format's map and list types do.
#include "game/state/GameData.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>

namespace tw {
namespace {

// Exercises the record and its two containers in memory, without any file. Models::GameData is
// driven through AddMaterial, SetMaterial and RaiseLevel, which clamp their results, while
// MaterialLedger and GuidanceList are also driven directly to pin down the counters that get saved
// with them: Version, HashSize and Capacity. A change raises Version by one whether it inserts or
// replaces, and the table sizes depend on the number of entries. Restore takes those counters from
// outside instead, and refuses values that cannot fit the entries.
TEST(GameData, FreshRecordHasFirstSpawnSetAndEverythingElseClear) {
    const Models::GameData g;
    EXPECT_TRUE(g.firstSpawn);
    for (bool flag : {g.InAppReviewCompleted, g.NoAds, g.SoundOff, g.HapticOff, g.IsGDPRCountry,
                      g.OnBoardCompleted, g.walkTutorial, g.AxeUnlocked, g.HammerUnlocked,
                      g.PickaxeUnlocked, g.ShovelUnlocked}) {
        EXPECT_FALSE(flag);
    }
    EXPECT_EQ(g.TotalLevel, 0);
    EXPECT_EQ(g.Keys, 0);
    EXPECT_TRUE(g.Materials.Empty());
    // Empty and absent are different states: a fresh ledger is a real map with no buckets yet.
    EXPECT_FALSE(g.Materials.IsAbsent());
    EXPECT_EQ(g.Materials.HashSize(), 0);
    EXPECT_EQ(g.Materials.Version(), 0);
    EXPECT_FALSE(g.completedGuidances.has_value());
}

TEST(GameData, GetMaterialCountOfAMissingKindIsZeroAndInsertsNothing) {
    Models::GameData g;
    g.SetMaterial(MaterialType::Wood, 4);
    // The copy is taken before the lookups, so an entry added by a lookup would make the two
    // differ.
    const MaterialLedger before = g.Materials;

    EXPECT_EQ(g.GetMaterialCount(MaterialType::Marble), 0);
    EXPECT_EQ(g.GetMaterialCount(MaterialType::Wood), 4);
    EXPECT_EQ(g.Materials, before);  // same entries, same Version
    EXPECT_EQ(g.Materials.Find(MaterialType::Marble), nullptr);
}

TEST(GameData, AddMaterialInsertsThenAccumulates) {
    Models::GameData g;
    EXPECT_EQ(g.AddMaterial(MaterialType::Coin, 5), 5);
    EXPECT_EQ(g.AddMaterial(MaterialType::Coin, 7), 12);
    ASSERT_EQ(g.Materials.Size(), 1u);
    EXPECT_EQ(*g.Materials.Find(MaterialType::Coin), 12);
    EXPECT_EQ(g.Materials.Version(), 2);  // one insertion, one replacement
}

// A wrapped count would be saved and strand the game: every change stops at 0 and at the
// top of the int32 range instead.
TEST(GameData, LedgerChangesSaturateAtZeroAndAtTheTopOfTheRange) {
    struct Case {
        std::optional<int32_t> start;  // none: no entry yet
        int32_t change;
        int32_t expected;
    };
    // A missing entry counts as 0. The sum is limited, not wrapped: 5 - 7 = -2 becomes 0, 10 +
    // INT_MAX stays at INT_MAX, and INT_MAX + INT_MIN = -1 becomes 0.
    const Case adds[] = {
        {5, -7, 0},
        {0, -1, 0},
        {std::nullopt, -3, 0},
        {INT_MAX, 1, INT_MAX},
        {INT_MAX, INT_MAX, INT_MAX},
        {10, INT_MAX, INT_MAX},
        {0, INT_MIN, 0},
        {INT_MAX, INT_MIN, 0},
        {INT_MAX, -1, INT_MAX - 1},
    };
    for (const Case& c : adds) {
        SCOPED_TRACE(std::to_string(c.start.value_or(-999)) + " + " + std::to_string(c.change));
        Models::GameData g;
        // The start goes in through Materials.Set, so a case without one really begins with no
        // entry.
        if (c.start)
            g.Materials.Set(MaterialType::Stone, *c.start);
        EXPECT_EQ(g.AddMaterial(MaterialType::Stone, c.change), c.expected);
        EXPECT_EQ(g.GetMaterialCount(MaterialType::Stone), c.expected);
    }
    Models::GameData top;
    top.TotalLevel = INT_MAX - 1;
    EXPECT_EQ(top.RaiseLevel(), INT_MAX);
    EXPECT_EQ(top.RaiseLevel(), INT_MAX) << "an unlock at the top stays there";
    // Here the change is the new value itself, so the start of 3 must leave no trace in the
    // result.
    const Case sets[] = {{0, 0, 0}, {3, -1, 0}, {3, INT_MIN, 0}, {3, INT_MAX, INT_MAX}};
    for (const Case& c : sets) {
        SCOPED_TRACE("set " + std::to_string(c.change));
        Models::GameData g;
        g.Materials.Set(MaterialType::Wood, *c.start);
        EXPECT_EQ(g.SetMaterial(MaterialType::Wood, c.change), c.expected);
        EXPECT_EQ(g.GetMaterialCount(MaterialType::Wood), c.expected);
    }
}

TEST(GameData, SetMaterialInsertsAtTheEndAndReplacesInPlace) {
    Models::GameData g;
    g.SetMaterial(MaterialType::Wood, 1);
    g.SetMaterial(MaterialType::Stone, 2);
    EXPECT_EQ(g.SetMaterial(MaterialType::Coin, 3), 3);
    EXPECT_EQ(g.SetMaterial(MaterialType::Wood, 10), 10);

    const std::vector<MaterialLedger::Entry> expected = {
        {MaterialType::Wood, 10}, {MaterialType::Stone, 2}, {MaterialType::Coin, 3}};
    // Parentheses matter: with braces the vector would be deduced as holding the two iterators
    // instead of the entries.
    EXPECT_EQ(std::vector(g.Materials.begin(), g.Materials.end()), expected);
    EXPECT_EQ(g.Materials.Version(), 4);
}

TEST(MaterialLedger, HashSizeGrowsThroughThePrimesAsEntriesArrive) {
    // entries after the insertion -> bucket-table size
    const int32_t expected[] = {3, 3, 3, 7, 7, 7, 7, 17, 17};
    // The table grows when an entry finds it full: the fourth entry takes it from 3 to 7, the
    // eighth from 7 to 17.
    MaterialLedger ledger;
    for (int32_t i = 0; i < 9; ++i) {
        ledger.Set(static_cast<MaterialType>(i), 0);
        EXPECT_EQ(ledger.HashSize(), expected[i]) << "after " << i + 1 << " entries";
        ledger.Set(static_cast<MaterialType>(i), 1);  // a replacement never grows it
        EXPECT_EQ(ledger.HashSize(), expected[i]);
    }
    // Nine insertions and nine replacements.
    EXPECT_EQ(ledger.Version(), 18);
}

TEST(MaterialLedger, RestoreKeepsStoredCountersAndContinuesFromThem) {
    const MaterialLedger::Entry entries[] = {{MaterialType::Coin, 9}, {MaterialType::Wood, 1}};
    // The arguments are version, then bucket count; GuidanceList::Restore below takes the capacity
    // before the version.
    auto ledger = MaterialLedger::Restore(40, 7, entries);
    ASSERT_TRUE(ledger) << ledger.error();
    EXPECT_EQ(ledger->Version(), 40);
    EXPECT_EQ(ledger->HashSize(), 7);
    EXPECT_EQ(std::vector(ledger->begin(), ledger->end()),
              std::vector(std::begin(entries), std::end(entries)));

    // Three entries fit in 7 buckets, so the version moves and the table stays.
    ledger->Set(MaterialType::Stone, 0);
    EXPECT_EQ(ledger->Version(), 41);
    EXPECT_EQ(ledger->HashSize(), 7);

    // A stored size too small for its entries grows while they are inserted, as the map type
    // grows on deserialising; the stored version still wins.
    auto cramped = MaterialLedger::Restore(5, 1, entries);
    ASSERT_TRUE(cramped);
    EXPECT_EQ(cramped->HashSize(), 3);
    EXPECT_EQ(cramped->Version(), 5);
}

TEST(MaterialLedger, RestoreRefusesWhatNoMapCouldHold) {
    const MaterialLedger::Entry twice[] = {{MaterialType::Coin, 1}, {MaterialType::Coin, 2}};
    const MaterialLedger::Entry one[] = {{MaterialType::Wood, 1}};
    struct Case {
        int32_t hashSize;
        std::span<const MaterialLedger::Entry> entries;
        const char* reason;
    };
    // Three buckets have room for both Coin entries, so only the repeated kind can be the ground
    // for refusal; the negative size fails even with no entries.
    for (const Case& c :
         {Case{3, twice, "Coin twice"}, Case{0, one, "HashSize 0"}, Case{-3, {}, "negative"}}) {
        auto ledger = MaterialLedger::Restore(1, c.hashSize, c.entries);
        ASSERT_FALSE(ledger);
        EXPECT_NE(ledger.error().find(c.reason), std::string::npos) << ledger.error();
    }
}

TEST(MaterialLedger, AbsentMapReadsEmptyAndBecomesARealMapOnFirstSet) {
    MaterialLedger ledger = MaterialLedger::Absent();
    EXPECT_TRUE(ledger.IsAbsent());
    // Both have no entries, yet they must compare unequal, since one is saved as null and the
    // other as an empty map.
    EXPECT_NE(ledger, MaterialLedger());
    EXPECT_EQ(ledger.Find(MaterialType::Coin), nullptr);

    ledger.Set(MaterialType::Coin, 2);
    EXPECT_FALSE(ledger.IsAbsent());
    EXPECT_EQ(ledger.HashSize(), 3);
    EXPECT_EQ(ledger.Version(), 1);
}

TEST(GuidanceList, CapacityStartsAtFourAndDoublesWhenFull) {
    GuidanceList list;
    EXPECT_EQ(list.Capacity(), 0);
    // ids after the Add -> capacity
    const std::pair<int, int32_t> steps[] = {{1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}};
    int added = 0;
    // The adds accumulate across the steps, so the ids run from guidance-0 to guidance-8 and the
    // fifth and ninth trigger the doubling.
    for (auto [ids, capacity] : steps) {
        while (added < ids) {
            list.Add("guidance-" + std::to_string(added++));
        }
        EXPECT_EQ(list.Capacity(), capacity) << ids << " ids";
    }
    EXPECT_EQ(list.Version(), 9);
    EXPECT_TRUE(list.Contains("guidance-8"));
    EXPECT_FALSE(list.Contains("guidance-9"));
}

TEST(GuidanceList, RestoreKeepsStoredCapacityAndVersion) {
    auto list = GuidanceList::Restore({"a", "b"}, 16, 30);
    ASSERT_TRUE(list) << list.error();
    list->Add("c");
    EXPECT_EQ(list->Capacity(), 16);
    EXPECT_EQ(list->Version(), 31);
    EXPECT_EQ(list->Ids(), (std::vector<std::string>{"a", "b", "c"}));

    // Two ids do not fit in 1 slot, and a negative capacity is refused even for an empty list.
    EXPECT_FALSE(GuidanceList::Restore({"a", "b"}, 1, 0));
    EXPECT_FALSE(GuidanceList::Restore({}, -1, 0));
}

}  // namespace
}  // namespace tw
