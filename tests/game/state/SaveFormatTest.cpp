// Save files against the format's byte tables: the encoder must write exactly the hand-built
// streams, the decoder must read them back, bookkeeping must survive a load and a save, and
// every kind of damage must be refused with a reason.
#include "game/state/SaveFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "game/state/NrbfBytes.h"

namespace tw {
namespace {

using test::BuildGameFile;
using test::BuildGraveFile;
using test::BuildUnlockableFile;
using test::GameFile;
using test::NrbfBytes;

// Compares EncodeGameData, EncodeSavedGame and EncodeSaveGrave, their decoders and DetectSaveKind
// with byte streams assembled by the builders in NrbfBytes.h. Expected content is stated twice,
// once as a record and once as a file description, by pairs of helpers such as FreshRecord and
// ZeroLedgerFile, and the two must be changed together. The golden tests encode the record and
// decode the hand-built stream separately; the bookkeeping tests load a stream and save it again,
// some after a change. GameRejectionTest and SmallRecordsRejectDamage start from an intact stream,
// damage it and look for a phrase in the error text.
constexpr MaterialType kAllKinds[] = {
    MaterialType::Wood,      MaterialType::Stone,        MaterialType::Coffin,
    MaterialType::TombStone, MaterialType::Coffin_Empty, MaterialType::Coin,
    MaterialType::Corpse,    MaterialType::Marble,       MaterialType::Lumber,
};

// The record the game-data controller builds on a first run with the first `kinds` kinds
// configured: a zero entry for each, no guidance ids.
Models::GameData FreshRecord(size_t kinds) {
    Models::GameData g;
    // With no kinds the ledger stays empty but present, so it is written as an object and not as
    // null.
    g.Materials = MaterialLedger();
    for (size_t i = 0; i < kinds; ++i) {
        // Each Set inserts a new kind and raises Version by one, so the ledger ends with Version
        // equal to kinds, the value ZeroLedgerFile writes.
        g.Materials.Set(kAllKinds[i], 0);
    }
    return g;
}

std::string Hex(const std::vector<uint8_t>& bytes, size_t from, size_t n) {
    std::string out;
    char buf[4];
    // The end is limited to the buffer, so a window near the last byte comes out shorter, and one
    // that starts at the end is empty.
    for (size_t i = from; i < std::min(bytes.size(), from + n); ++i) {
        std::snprintf(buf, sizeof buf, "%02x ", bytes[i]);
        out += buf;
    }
    return out;
}

// Equality with a pointer to the first differing byte, which a plain vector compare hides.
::testing::AssertionResult SameBytes(const std::vector<uint8_t>& actual,
                                     const std::vector<uint8_t>& expected) {
    const size_t n = std::min(actual.size(), expected.size());
    size_t i = 0;
    // The scan covers the common length. If one stream is a prefix of the other, it stops at the
    // shorter size, and the size check below turns that into a difference at that byte: sizes 300
    // and 302 report byte 300.
    while (i < n && actual[i] == expected[i]) {
        ++i;
    }
    if (i == n && actual.size() == expected.size()) {
        return ::testing::AssertionSuccess();
    }
    // Up to 8 bytes before the difference are shown for orientation. The test for i >= 8 keeps the
    // unsigned subtraction from wrapping: i = 100 starts the window at 92, i = 3 at 0.
    const size_t from = i >= 8 ? i - 8 : 0;
    return ::testing::AssertionFailure()
           << "first difference at byte " << i << " (sizes " << actual.size() << " and "
           << expected.size() << ")\n  actual:   " << Hex(actual, from, 24)
           << "\n  expected: " << Hex(expected, from, 24);
}

// ---------------------------------------------------------------------------------------------
// Golden layouts

struct GameGolden {
    // Becomes the suffix of the test name, so it may hold letters, digits and underscores but no
    // spaces.
    const char* name;
    std::function<Models::GameData()> record;
    std::function<GameFile()> file;
};

class GameGoldenTest : public ::testing::TestWithParam<GameGolden> {};

TEST_P(GameGoldenTest, EncoderWritesTheTableLayoutAndDecoderReadsItBack) {
    const Models::GameData record = GetParam().record();
    const std::vector<uint8_t> golden = BuildGameFile(GetParam().file()).data;

    // The decoder gets the hand-built stream, not the encoder's output, so a mistake shared by
    // encoder and decoder cannot cancel itself out.
    EXPECT_TRUE(SameBytes(EncodeGameData(record), golden));
    auto decoded = DecodeGameData(golden);
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(*decoded, record);
    auto kind = DetectSaveKind(golden);
    ASSERT_TRUE(kind) << kind.error();
    EXPECT_EQ(*kind, SaveKind::Game);
}

GameFile ZeroLedgerFile(size_t kinds) {
    GameFile f;
    f.version = static_cast<int32_t>(kinds);
    // Bucket counts go 3, 7, 17 with the number of entries: 3 kinds give 3, 9 kinds give 17. Zero
    // kinds give 0, on which BuildGameFile leaves out the KeyValuePairs member and the pair array.
    f.hashSize = kinds == 0 ? 0 : kinds <= 3 ? 3 : kinds <= 7 ? 7 : 17;
    for (size_t i = 0; i < kinds; ++i) {
        f.pairs.emplace_back(static_cast<int32_t>(kAllKinds[i]), 0);
    }
    return f;
}

Models::GameData WithIds(Models::GameData g, int count) {
    g.completedGuidances.emplace();
    for (int i = 0; i < count; ++i) {
        g.completedGuidances->Add("guidance-" + std::to_string(100 + i));
    }
    return g;
}

GameFile WithIds(GameFile f, int count, int32_t capacity) {
    f.hasList = true;
    for (int i = 0; i < count; ++i) {
        f.ids.push_back("guidance-" + std::to_string(100 + i));
    }
    // The capacity comes from the caller, following the list's growth: up to 4 ids need 4 slots, 5
    // need 8. The version is the count, since each Add raises it by one.
    f.capacity = capacity;
    f.listVersion = count;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    SaveFormat, GameGoldenTest,
    ::testing::Values(GameGolden{"FirstRunThreeKinds", [] { return FreshRecord(3); },
                                 [] { return ZeroLedgerFile(3); }},
                      GameGolden{"NineKindsHashSize17", [] { return FreshRecord(9); },
                                 [] { return ZeroLedgerFile(9); }},
                      GameGolden{"NeverFilledLedgerLeavesOutPairs", [] { return FreshRecord(0); },
                                 [] { return ZeroLedgerFile(0); }},
                      GameGolden{"OneIdThenThreeEmptySlots",
                                 [] { return WithIds(FreshRecord(9), 1); },
                                 [] { return WithIds(ZeroLedgerFile(9), 1, 4); }},
                      GameGolden{"FourIdsFillTheArray", [] { return WithIds(FreshRecord(3), 4); },
                                 [] { return WithIds(ZeroLedgerFile(3), 4, 4); }},
                      GameGolden{"FiveIdsGrowItToEight", [] { return WithIds(FreshRecord(9), 5); },
                                 [] { return WithIds(ZeroLedgerFile(9), 5, 8); }},
                      GameGolden{"EveryFieldInItsPlace",
                                 [] {
                                     Models::GameData g = FreshRecord(3);
                                     // Four different bytes show a wrong byte order: the stream
                                     // must hold 04 03 02 01.
                                     g.TotalLevel = 0x01020304;
                                     // Set and clear flags alternate within the block of five and
                                     // within the four tools, so a swap of two neighbours there is
                                     // visible.
                                     g.InAppReviewCompleted = true;
                                     g.SoundOff = true;
                                     g.IsGDPRCountry = true;
                                     g.Keys = -5;
                                     g.walkTutorial = true;
                                     g.firstSpawn = false;
                                     g.AxeUnlocked = true;
                                     g.PickaxeUnlocked = true;
                                     g.AddMaterial(MaterialType::Coin, 250);
                                     // Goes straight to the ledger, because SetMaterial would turn
                                     // a negative count into 0.
                                     g.Materials.Set(MaterialType::Wood,
                                                     -7);  // any int32 is carried
                                     g.SetMaterial(MaterialType::Marble, 9);
                                     return WithIds(g, 2);
                                 },
                                 [] {
                                     GameFile f;
                                     f.totalLevel = 0x01020304;
                                     f.flags[0] = f.flags[2] = f.flags[4] = true;
                                     f.keys = -5;
                                     f.walk = true;
                                     f.firstSpawn = false;
                                     f.tools[0] = f.tools[2] = true;
                                     f.version = 3 + 3;
                                     f.hashSize = 7;
                                     // Replacing Wood leaves it in first place, while Coin and
                                     // Marble follow at the end in the order they were added.
                                     f.pairs = {{0, -7}, {1, 0}, {2, 0}, {5, 250}, {7, 9}};
                                     return WithIds(f, 2, 4);
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveFormat, UnlockableGoldenLayouts) {
    std::vector<SavedGameRecord> cases(4);
    cases[0] = {false, std::vector<int32_t>{0, 0, 0}};  // a new unlockable with three prices
    cases[1] = {true, std::vector<int32_t>{120, -3}};
    // An empty array and a null one are different values: the first is written as an array of
    // length 0, the second as a null record, and neither may turn into the other.
    cases[2] = {true, std::vector<int32_t>{}};
    cases[3] = {false, std::nullopt};
    for (const SavedGameRecord& r : cases) {
        const std::vector<uint8_t> golden = BuildUnlockableFile(r.Unlocked, r.PaidMaterials).data;
        EXPECT_TRUE(SameBytes(EncodeSavedGame(r), golden));
        auto decoded = DecodeSavedGame(golden);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(*decoded, r);
        EXPECT_EQ(*DetectSaveKind(golden), SaveKind::Unlockable);
    }
}

TEST(SaveFormat, GraveGoldenLayouts) {
    // The values test that the float travels bit for bit: 0.1f has no exact binary form, and -0.0f
    // differs from 0 in the sign bit alone.
    const SaveGraveRecord cases[] = {
        {},
        {GraveState::digged, 2.5f},
        {GraveState::coffinCompleted, 0.1f},
        {GraveState::fullyCompleted, -0.0f},
    };
    for (const SaveGraveRecord& r : cases) {
        const std::vector<uint8_t> golden =
            BuildGraveFile(static_cast<int32_t>(r.graveState), r.digProgress).data;
        EXPECT_TRUE(SameBytes(EncodeSaveGrave(r), golden));
        auto decoded = DecodeSaveGrave(golden);
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(decoded->graveState, r.graveState);
        // Needed beside the comparison of values, since -0.0f == 0.0f is true.
        EXPECT_EQ(std::signbit(decoded->digProgress), std::signbit(r.digProgress));
        EXPECT_EQ(decoded->digProgress, r.digProgress);
        EXPECT_EQ(*DetectSaveKind(golden), SaveKind::Grave);
    }
}

// ---------------------------------------------------------------------------------------------
// Bookkeeping through a load and a save

TEST(SaveFormat, LoadThenSaveKeepsStoredBookkeeping) {
    // A file from a long-played game: the map was changed 40 times and has 7 buckets for its
    // 3 entries; the id list has room for 16 and changed 9 times.
    GameFile f;
    f.version = 40;
    f.hashSize = 7;
    f.pairs = {{5, 1200}, {0, 3}, {1, 14}};
    f.hasList = true;
    f.ids = {"guidance-7", "guidance-12"};
    f.capacity = 16;
    f.listVersion = 9;
    const std::vector<uint8_t> file = BuildGameFile(f).data;

    auto loaded = DecodeGameData(file);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->Materials.Version(), 40);
    EXPECT_EQ(loaded->Materials.HashSize(), 7);
    EXPECT_EQ(loaded->GetMaterialCount(MaterialType::Coin), 1200);
    ASSERT_TRUE(loaded->completedGuidances);
    EXPECT_EQ(loaded->completedGuidances->Capacity(), 16);
    EXPECT_EQ(loaded->completedGuidances->Version(), 9);
    // Nothing has changed since the load, so the bytes must be the same. Recomputing from the
    // contents would give 3 buckets for 3 entries and 4 slots for 2 ids instead of 7 and 16.
    EXPECT_TRUE(SameBytes(EncodeGameData(*loaded), file));

    // Later changes continue from the stored counters.
    loaded->AddMaterial(MaterialType::Coin, 5);
    loaded->completedGuidances->Add("guidance-30");
    // Coin is replaced, 1200 + 5 = 1205, which adds 1 to the ledger's version; the third id adds 1
    // to the list's. HashSize 7 and capacity 16 have room left and stay as they are.
    f.version = 41;
    f.pairs[0].second = 1205;
    f.ids.push_back("guidance-30");
    f.listVersion = 10;
    EXPECT_TRUE(SameBytes(EncodeGameData(*loaded), BuildGameFile(f).data));
}

TEST(SaveFormat, EmptySlotRunsTakeTheShortestRecord) {
    // empty slots: 1 -> ObjectNull, 2..255 -> one-byte count, 256 on -> int32 count
    for (int32_t empty : {1, 2, 255, 256, 999}) {
        GameFile f = ZeroLedgerFile(3);
        f.hasList = true;
        f.ids = {"a"};
        f.capacity = 1 + empty;
        f.listVersion = 1;
        const NrbfBytes file = BuildGameFile(f);
        // Makes sure first that the builder picked the record type this case is about, so that the
        // comparison below covers all three forms.
        ASSERT_EQ(file.data[file.At("nulls")], empty == 1 ? 10 : empty < 256 ? 13 : 14);
        auto loaded = DecodeGameData(file.data);
        ASSERT_TRUE(loaded) << loaded.error();
        EXPECT_EQ(loaded->completedGuidances->Capacity(), 1 + empty);
        EXPECT_TRUE(SameBytes(EncodeGameData(*loaded), file.data)) << empty << " empty slots";
    }
}

TEST(SaveFormat, ReaderMatchesIdsWithoutRelyingOnTheirNumbers) {
    // The same record with other ids, the list before the ledger, a null run split in two and
    // the second id given as a reference to the first string.
    NrbfBytes b;
    test::Preamble(b);
    // The ids in use are 50 for the root, 60 for the list, 61 for its strings, 70 for the ledger,
    // 71 for the pairs and 72 for the comparer.
    b.U8(5).I32(50).Str("Models.GameData").I32(16);
    for (const char* n :
         {"<TotalLevel>k__BackingField", "<InAppReviewCompleted>k__BackingField",
          "<NoAds>k__BackingField", "<SoundOff>k__BackingField", "<HapticOff>k__BackingField",
          "<IsGDPRCountry>k__BackingField", "<Keys>k__BackingField",
          "<OnBoardCompleted>k__BackingField", "<walkTutorial>k__BackingField",
          "<firstSpawn>k__BackingField", "AxeUnlocked", "HammerUnlocked", "PickaxeUnlocked",
          "ShovelUnlocked", "<Materials>k__BackingField", "<completedGuidances>k__BackingField"}) {
        b.Str(n);
    }
    for (int t : {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 3}) {
        b.U8(static_cast<uint8_t>(t));
    }
    for (int p : {8, 1, 1, 1, 1, 1, 8, 1, 1, 1, 1, 1, 1, 1}) {
        b.U8(static_cast<uint8_t>(p));
    }
    b.Str(test::kDictionary).Str(test::kStringList).I32(2);
    b.I32(4).U8(0).U8(0).U8(0).U8(0).U8(0).I32(0).U8(0).U8(0).U8(1).U8(0).U8(0).U8(0).U8(0);
    // The ledger is named before the list, but the list's record comes first in the stream. Both
    // references point forward and can be resolved only once their records have been read.
    b.U8(9).I32(70).U8(9).I32(60);
    b.U8(4).I32(60).Str(test::kStringList).I32(3).Str("_items").Str("_size").Str("_version");
    b.U8(6).U8(0).U8(0).U8(8).U8(8).U8(9).I32(61).I32(2).I32(2);
    b.U8(4).I32(70).Str(test::kDictionary).I32(4);
    b.Str("Version").Str("Comparer").Str("HashSize").Str("KeyValuePairs");
    b.U8(0).U8(3).U8(0).U8(3).U8(8).Str(test::kComparer).U8(8).Str(std::string(test::kPair) + "[]");
    b.I32(2).U8(9).I32(72).I32(3).U8(9).I32(71);
    // Five slots: the string with id 90, a reference back to it, a single null and a run of 2. 1 +
    // 1 + 1 + 2 = 5 matches the array length, and _size 2 says that the first two are ids.
    b.U8(17).I32(61).I32(5).U8(6).I32(90).Str("guidance-1").U8(9).I32(90).U8(10).U8(13).U8(2);
    b.U8(7).I32(71).U8(0).I32(1).I32(2).U8(3).Str(test::kPair);
    b.U8(4).I32(-80).Str(test::kPair).I32(2).Str("key").Str("value").U8(4).U8(0);
    b.Str("MaterialType").I32(2).U8(8);
    b.U8(5).I32(-81).Str("MaterialType").I32(1).Str("value__").U8(0).U8(8).I32(2).I32(5).I32(7);
    // The second pair and its key take their layout from the records -80 and -81 above, so just
    // the values follow: kind 0, count 1.
    b.U8(1).I32(-82).I32(-80).U8(1).I32(-83).I32(-81).I32(0).I32(1);
    b.U8(4).I32(72).Str(test::kComparer).I32(0);
    b.U8(11);
    // The root id in the header must name the root.
    b.data[1] = 50;

    auto loaded = DecodeGameData(b.data);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->TotalLevel, 4);
    EXPECT_EQ(loaded->GetMaterialCount(MaterialType::Coin), 7);
    EXPECT_EQ(loaded->GetMaterialCount(MaterialType::Wood), 1);
    EXPECT_EQ(loaded->Materials.Entries().front().kind, MaterialType::Coin);
    ASSERT_TRUE(loaded->completedGuidances);
    EXPECT_EQ(loaded->completedGuidances->Ids(),
              (std::vector<std::string>{"guidance-1", "guidance-1"}));
    EXPECT_EQ(loaded->completedGuidances->Capacity(), 5);

    // Written back, it takes the formatter's own numbering and order.
    GameFile f;
    f.totalLevel = 4;
    f.version = 2;
    f.hashSize = 3;
    f.pairs = {{5, 7}, {0, 1}};
    f.hasList = true;
    // The repeated id becomes a string of its own with its own object id, and the split nulls
    // become one run of 3.
    f.ids = {"guidance-1", "guidance-1"};
    f.capacity = 5;
    f.listVersion = 2;
    EXPECT_TRUE(SameBytes(EncodeGameData(*loaded), BuildGameFile(f).data));
}

TEST(SaveFormat, NullGuidanceIdsKeepTheirPlaceAndWriteBackTheSameBytes) {
    // A guidance item recorded before it had an id leaves a null in the list; the formatter
    // writes consecutive nulls as one run, which may reach past _size into the empty slots.
    struct Case {
        const char* name;
        // A null id has an empty string here as a placeholder; nullIds decides whether the slot is
        // null.
        std::vector<std::string> ids;
        std::vector<size_t> nullIds;
        int32_t capacity;
    };
    const Case cases[] = {
        {"null then empty slots in one run", {"a", ""}, {1}, 4},
        {"only a null id", {""}, {0}, 1},
        {"nulls before an id", {"", "", "b"}, {0, 1}, 4},
        {"a null between ids, list full", {"a", "", "c", "d"}, {1}, 4},
        {"a long run of nulls", std::vector<std::string>(300, ""), {}, 512},
        {"an empty id is not a null", {"", "x"}, {}, 4},
    };
    // By value, because the long case is completed in the loop.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        // Marks the long case: all 300 placeholders become nulls and a real id follows, which
        // gives 301 ids and a run of 300, too long for the one-byte count.
        if (c.ids.size() == 300) {
            for (size_t i = 0; i < 300; ++i)
                c.nullIds.push_back(i);
            c.ids.push_back("z");
        }
        GameFile f = ZeroLedgerFile(3);
        f.hasList = true;
        f.ids = c.ids;
        f.nullIds = c.nullIds;
        f.capacity = c.capacity;
        f.listVersion = static_cast<int32_t>(c.ids.size());
        const NrbfBytes file = BuildGameFile(f);
        auto loaded = DecodeGameData(file.data);
        ASSERT_TRUE(loaded) << loaded.error();
        const GuidanceList& list = *loaded->completedGuidances;
        ASSERT_EQ(list.Size(), c.ids.size());
        for (size_t i = 0; i < c.ids.size(); ++i) {
            const bool isNull = std::find(c.nullIds.begin(), c.nullIds.end(), i) != c.nullIds.end();
            EXPECT_EQ(list.IsNull(i), isNull) << "slot " << i;
            EXPECT_EQ(list.Ids()[i], c.ids[i]);
        }
        // Ids() shows a null as an empty string, so Contains must tell the two apart; an empty id
        // that was really stored is found.
        EXPECT_EQ(list.Contains(""), c.nullIds.empty()) << "a null never matches an id";
        EXPECT_TRUE(SameBytes(EncodeGameData(*loaded), file.data));
        EXPECT_EQ(DetectSaveKind(file.data).ok(), true);
    }

    // Nulls cost the stream nothing, so their number is capped: 70000 in a 6-byte run.
    GameFile many = ZeroLedgerFile(3);
    many.hasList = true;
    many.ids.assign(70000, "");
    for (size_t i = 0; i < many.ids.size(); ++i)
        many.nullIds.push_back(i);
    many.capacity = 70000;
    auto refused = DecodeGameData(BuildGameFile(many).data);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("more than the 65536 ids"), std::string::npos)
        << refused.error();
}

TEST(SaveFormat, AKindThisBuildHasNoNameForIsCarriedThrough) {
    // Any value of the enum is a record the formatter can write (a newer build's material).
    GameFile f = ZeroLedgerFile(3);
    // Takes the place of Stone, whose value is 1; the number of entries and with it the bucket
    // count stay the same.
    f.pairs[1] = {42, 17};
    const NrbfBytes file = BuildGameFile(f);
    auto loaded = DecodeGameData(file.data);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->GetMaterialCount(static_cast<MaterialType>(42)), 17);
    EXPECT_EQ(loaded->Materials.Entries()[1].kind, static_cast<MaterialType>(42));
    EXPECT_TRUE(SameBytes(EncodeGameData(*loaded), file.data));
}

TEST(SaveFormat, AbsentLedgerIsCarriedAsNull) {
    Models::GameData g;
    g.Materials = MaterialLedger::Absent();
    // GameFile cannot describe a null ledger, so there is no hand-built stream to compare with;
    // this checks that the encoder and the decoder agree.
    const std::vector<uint8_t> bytes = EncodeGameData(g);
    auto loaded = DecodeGameData(bytes);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_TRUE(loaded->Materials.IsAbsent());
    EXPECT_TRUE(SameBytes(EncodeGameData(*loaded), bytes));
}

// ---------------------------------------------------------------------------------------------
// Rejections

GameFile GoodGameFile() {
    // The damage cases rely on this shape: nine pairs, so that marks like pair3 and kind4 exist,
    // and 2 ids in 4 slots, which leaves a run of 2 nulls. Changing it changes the messages they
    // expect.
    GameFile f = WithIds(ZeroLedgerFile(9), 2, 4);
    f.pairs[5].second = 42;
    return f;
}

// Overwrites four bytes in place, low byte first. The size stays the same, so marks further on
// remain valid; the caller must leave room for all four.
void PutI32(std::vector<uint8_t>& d, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) {
        d[at + static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
    }
}

struct Damage {
    const char* name;
    // Offsets are relative to a mark: + 1 skips the record type to reach an object id, + 5 also
    // skips that id to reach the metadata id. The plain data[9] counts from the start: one type
    // byte, the root id and the header id of four bytes each, then the major version.
    std::function<void(NrbfBytes&)> apply;
    const char* reason;  // part of the message
};

class GameRejectionTest : public ::testing::TestWithParam<Damage> {};

TEST_P(GameRejectionTest, DamagedFileIsRejectedWithItsReason) {
    NrbfBytes b = BuildGameFile(GoodGameFile());
    // Without this a fault in the builder could pass as a successful rejection.
    ASSERT_TRUE(DecodeGameData(b.data)) << "the undamaged file must load";
    GetParam().apply(b);
    auto loaded = DecodeGameData(b.data);
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().find(GetParam().reason), std::string::npos) << loaded.error();
    EXPECT_EQ(loaded.error().find('\n'), std::string::npos) << "one line";
    // The kind must not be given for a damaged stream even where the root's name is intact, so
    // detection has to look further than the root.
    EXPECT_FALSE(DetectSaveKind(b.data));
}

INSTANTIATE_TEST_SUITE_P(
    SaveFormat, GameRejectionTest,
    ::testing::Values(
        Damage{"NotAStream", [](NrbfBytes& b) { b.data.assign({'{', '}'}); },
               "not a save stream"},
        Damage{"Empty", [](NrbfBytes& b) { b.data.clear(); }, "empty"},
        Damage{"HeaderVersion", [](NrbfBytes& b) { b.data[9] = 2; }, "expected -1 and 1.0"},
        Damage{"UnsupportedRecordType", [](NrbfBytes& b) { b.data[b.At("comparer")] = 16; },
               "unsupported record type 16"},
        Damage{"ReferenceOutsideObject", [](NrbfBytes& b) { b.data[b.At("comparer")] = 9; },
               "outside the object"},
        Damage{"ClassName", [](NrbfBytes& b) { b.data[b.At("root-name") + 8] = 'X'; },
               "'Models.XameData' is not one of the save classes"},
        Damage{"LibraryName", [](NrbfBytes& b) { b.data[b.At("library-name") + 1] = 'a'; },
               "library name"},
        Damage{"SystemClassAsGameClass", [](NrbfBytes& b) { b.data[b.At("ledger")] = 5; },
               "described by record type 5"},
        Damage{"MemberName", [](NrbfBytes& b) { b.data[b.At("name-NoAds") + 6] = 'z'; },
               "member name is '<NoAdz>k__BackingField'"},
        Damage{"MemberCount", [](NrbfBytes& b) { PutI32(b.data, b.At("root-count"), 15); },
               "has 15 members, expected 16"},
        Damage{"MemberType", [](NrbfBytes& b) { b.data[b.At("root-types") + 1] = 1; },
               "binary type 1"},
        Damage{"LedgerMemberList", [](NrbfBytes& b) { PutI32(b.data, b.At("ledger-count"), 2); },
               "has 2 members"},
        Damage{"UndefinedLibrary", [](NrbfBytes& b) { PutI32(b.data, b.At("root-library"), 9); },
               "names library 9"},
        Damage{"TruncatedInHeader", [](NrbfBytes& b) { b.data.resize(10); }, "stream ends"},
        Damage{"TruncatedInDescription", [](NrbfBytes& b) { b.data.resize(b.At("root") + 40); },
               "stream ends"},
        Damage{"TruncatedInPairs", [](NrbfBytes& b) { b.data.resize(b.At("pair3") + 5); },
               "stream ends"},
        Damage{"TruncatedInIds", [](NrbfBytes& b) { b.data.resize(b.At("items") + 12); },
               "stream ends"},
        Damage{"NoMessageEnd", [](NrbfBytes& b) { b.data.pop_back(); }, "without MessageEnd"},
        Damage{"BytesAfterMessageEnd", [](NrbfBytes& b) { b.data.push_back(0); },
               "follow MessageEnd"},
        Damage{"DanglingReference", [](NrbfBytes& b) { PutI32(b.data, b.At("materials-ref") + 1, 99); },
               "refers to object 99, which no record defines"},
        Damage{"ReferenceToWrongType",
               [](NrbfBytes& b) { PutI32(b.data, b.At("comparer-ref") + 1, 7); },
               "not of the member's type"},
        Damage{"DuplicateKey", [](NrbfBytes& b) { PutI32(b.data, b.At("kind4"), 1); },
               "Stone twice"},
        Damage{"DuplicateObjectId",
               [](NrbfBytes& b) { PutI32(b.data, b.At("comparer") + 1, 3); }, "defined twice"},
        Damage{"UndefinedMetadata", [](NrbfBytes& b) { PutI32(b.data, b.At("pair2") + 5, -77); },
               "metadata -77"},
        Damage{"KeyOfWrongClass", [](NrbfBytes& b) { PutI32(b.data, b.At("key2") + 5, -8); },
               "where 'MaterialType' belongs"},
        Damage{"HashSizeWithoutPairs",
               [](NrbfBytes& b) { PutI32(b.data, b.At("hashsize"), 0); },
               "KeyValuePairs but HashSize 0"},
        Damage{"NegativeArrayLength",
               [](NrbfBytes& b) { PutI32(b.data, b.At("pairs-length"), -1); }, "negative"},
        Damage{"AbsurdPairCount",
               [](NrbfBytes& b) { PutI32(b.data, b.At("pairs-length"), 0x7FFFFFFF); },
               "more than the remaining"},
        Damage{"AbsurdSlotCount",
               [](NrbfBytes& b) { PutI32(b.data, b.At("items-length"), 0x7FFFFFFF); },
               "record type 11 inside a string array"},
        Damage{"NullRunPastTheEnd", [](NrbfBytes& b) { b.data[b.At("nulls") + 1] = 3; },
               "run of 3 empty slots where 2 remain"},
        Damage{"SizePastCapacity", [](NrbfBytes& b) { PutI32(b.data, b.At("list-size"), 5); },
               "_size 5"},
        Damage{"IdPastSize", [](NrbfBytes& b) { PutI32(b.data, b.At("list-size"), 1); },
               "past its _size"},
        Damage{"BooleanOutOfRange", [](NrbfBytes& b) { b.data[b.At("firstSpawn")] = 2; },
               "holds 2"},
        Damage{"HugeStringLength",
               [](NrbfBytes& b) {
                   // Read before the insertion, which shifts the bytes behind it and leaves later
                   // marks pointing at the wrong place.
                   const size_t at = b.At("root-name");
                   // The length takes 7 bits from each byte. FF FF FF FF gives 28 one bits and 07
                   // adds three more, 31 in all, which is 2147483647.
                   b.data[at] = 0xFF;
                   b.data.insert(b.data.begin() + static_cast<long>(at) + 1, {0xFF, 0xFF, 0xFF, 0x07});
               },
               "claims 2147483647 bytes"},
        Damage{"OverlongStringLength",
               [](NrbfBytes& b) {
                   const size_t at = b.At("root-name");
                   b.data[at] = 0xFF;
                   // With 7F as the fifth byte all 35 bits are set, 4 more than a non-negative
                   // int32 can hold.
                   b.data.insert(b.data.begin() + static_cast<long>(at) + 1, {0xFF, 0xFF, 0xFF, 0x7F});
               },
               "does not fit 31 bits"},
        Damage{"ClassDescribedTwice",
               [](NrbfBytes& b) {
                   // The MessageEnd byte goes first and comes back after the added record;
                   // otherwise the complaint would be about bytes behind the end.
                   b.data.pop_back();
                   NrbfBytes extra;
                   // A second full description of the comparer class under the unused id 99, so
                   // the id itself is no ground for refusal.
                   extra.U8(4).I32(99).Str(test::kComparer).I32(0).U8(11);
                   b.data.insert(b.data.end(), extra.data.begin(), extra.data.end());
               },
               "described twice"},
        Damage{"RootIsTheLibrary", [](NrbfBytes& b) { b.data[1] = 2; },
               "root object is the library record"},
        Damage{"OrphanObject",
               [](NrbfBytes& b) {
                   b.data.pop_back();
                   NrbfBytes extra;
                   extra.U8(15).I32(99).I32(1).U8(8).I32(0).U8(11);
                   b.data.insert(b.data.end(), extra.data.begin(), extra.data.end());
               },
               "object 99 is not part of the record"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaveFormat, EveryProperPrefixIsRejected) {
    for (const std::vector<uint8_t>& file :
         {BuildGameFile(GoodGameFile()).data, BuildUnlockableFile(true, {{1, 2, 3}}).data,
          BuildGraveFile(2, 1.5f).data}) {
        // From the empty stream up to one byte short of the whole. The final byte is MessageEnd,
        // so even the longest prefix has all the data and lacks just the end mark.
        for (size_t n = 0; n < file.size(); ++n) {
            const std::span<const uint8_t> prefix(file.data(), n);
            EXPECT_FALSE(DetectSaveKind(prefix)) << "prefix of " << n << " bytes";
            EXPECT_FALSE(DecodeGameData(prefix));
            EXPECT_FALSE(DecodeSavedGame(prefix));
            EXPECT_FALSE(DecodeSaveGrave(prefix));
        }
    }
}

// Under the sanitizers this finds reads past the buffer and bad casts on damaged input.
TEST(SaveFormat, SingleByteDamageNeverBreaksTheReader) {
    const std::vector<uint8_t> good = BuildGameFile(GoodGameFile()).data;
    for (size_t i = 0; i < good.size(); ++i) {
        // The masks flip the lowest bit, the highest bit and all bits: 05 becomes 04, 85 and FA.
        for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}, uint8_t{0xFF}}) {
            std::vector<uint8_t> damaged = good;
            damaged[i] ^= flip;
            auto loaded = DecodeGameData(damaged);
            if (loaded) {
                // A changed value or object id can pass; what was accepted must then save and
                // load as the same record.
                auto again = DecodeGameData(EncodeGameData(*loaded));
                ASSERT_TRUE(again) << "byte " << i << ": " << again.error();
                EXPECT_EQ(*again, *loaded) << "byte " << i;
            }
        }
    }
}

TEST(SaveFormat, RootMustBeTheKindAsked) {
    // All three streams are intact, so the refusals below can come from the kind of the root
    // alone.
    const std::vector<uint8_t> game = BuildGameFile(GoodGameFile()).data;
    const std::vector<uint8_t> unlockable = BuildUnlockableFile(true, {{1}}).data;
    const std::vector<uint8_t> grave = BuildGraveFile(1, 0.5f).data;

    auto asGame = DecodeGameData(grave);
    ASSERT_FALSE(asGame);
    EXPECT_NE(asGame.error().find("root object is 'GraveController+SaveGrave', expected "
                                  "'Models.GameData'"),
              std::string::npos)
        << asGame.error();
    EXPECT_FALSE(DecodeGameData(unlockable));
    EXPECT_FALSE(DecodeSavedGame(game));
    EXPECT_FALSE(DecodeSavedGame(grave));
    EXPECT_FALSE(DecodeSaveGrave(game));
    EXPECT_FALSE(DecodeSaveGrave(unlockable));
}

TEST(SaveFormat, SmallRecordsRejectDamage) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        SaveKind kind;
        const char* reason;
    };
    // Builds a new stream for each case, patches it and hands over the bytes alone; marks are
    // needed just while patching.
    auto unlockable = [](auto patch) {
        NrbfBytes b = BuildUnlockableFile(true, {{4, 5}});
        patch(b);
        return b.data;
    };
    auto grave = [](auto patch) {
        NrbfBytes b = BuildGraveFile(1, 0.5f);
        patch(b);
        return b.data;
    };
    // In the array record the type byte, id and length take 1 + 4 + 4 bytes, so + 9 is the element
    // type. 0x40000000 elements of 4 bytes come to 2^32, which wraps to 0 in 32 bits, so the
    // length has to be checked without that overflow. 0x7FC00000 is the bit pattern of a NaN.
    const Case cases[] = {
        {"AbsurdPaidLength",
         unlockable([](NrbfBytes& b) { PutI32(b.data, b.At("array-length"), 0x40000000); }),
         SaveKind::Unlockable, "more than the remaining"},
        {"PaidNotInt32", unlockable([](NrbfBytes& b) { b.data[b.At("array") + 9] = 9; }),
         SaveKind::Unlockable, "primitive type 9"},
        {"PaidDangling", unlockable([](NrbfBytes& b) { PutI32(b.data, b.At("paid-ref") + 1, 4); }),
         SaveKind::Unlockable, "no record defines"},
        {"GraveStateOutOfRange",
         grave([](NrbfBytes& b) { PutI32(b.data, b.At("state-value"), 4); }), SaveKind::Grave,
         "graveState 4"},
        {"GraveStateAsReference", grave([](NrbfBytes& b) {
             const size_t at = b.At("state");
             // Cuts off everything from the state on and writes a reference in its place, followed
             // by the progress and the end mark in their usual form.
             b.data.erase(b.data.begin() + static_cast<long>(at), b.data.end());
             NrbfBytes rest;
             rest.U8(9).I32(3).F32(0.5f).U8(11);
             b.data.insert(b.data.end(), rest.data.begin(), rest.data.end());
         }),
         SaveKind::Grave, "must be written in place"},
        {"ProgressNotANumber",
         grave([](NrbfBytes& b) { PutI32(b.data, b.At("progress"), 0x7FC00000); }), SaveKind::Grave,
         "not a finite number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string error = c.kind == SaveKind::Unlockable ? DecodeSavedGame(c.bytes).error()
                                                                 : DecodeSaveGrave(c.bytes).error();
        EXPECT_NE(error.find(c.reason), std::string::npos) << "'" << error << "'";
        EXPECT_FALSE(DetectSaveKind(c.bytes));
    }
}

}  // namespace
}  // namespace tw
