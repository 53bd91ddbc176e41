// The JSON form of the save records: it must carry everything the file does, so JSON made
// from a record encodes to the same bytes, and it must refuse malformed input by name.
#include "game/state/SaveJson.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "game/state/SaveFormat.h"

namespace tw {
namespace {

using json = nlohmann::ordered_json;

// The shared baseline for the tests below. It has a ledger with two entries, one of them negative,
// and a guidance list with two ids. The malformed-input cases edit these entries by index, and
// their expected messages depend on the order here, so a change to this record must be carried
// through to them. Both Restore results are dereferenced unchecked, so the arguments must be ones
// that Restore accepts.
Models::GameData PlayedRecord() {
    Models::GameData g;
    g.TotalLevel = 12;
    g.IsGDPRCountry = true;
    g.firstSpawn = false;
    g.ShovelUnlocked = true;
    g.Materials =
        *MaterialLedger::Restore(40, 7,
                                 std::vector<MaterialLedger::Entry>{
                                     {MaterialType::Coin, 120}, {MaterialType::Coffin_Empty, -2}});
    g.completedGuidances = *GuidanceList::Restore({"guidance-3", "guidance-9"}, 16, 11);
    return g;
}

TEST(SaveJson, GameRecordLayout) {
    const json j = GameDataToJson(PlayedRecord());
    // ordered_json keeps keys in insertion order, so begin() is the first key written. A plain
    // nlohmann::json sorts its keys, and capitalised ones such as IsGDPRCountry would come before
    // "kind".
    EXPECT_EQ(j.begin().key(), "kind");
    EXPECT_EQ(j["kind"], "game");
    EXPECT_EQ(j["TotalLevel"], 12);
    EXPECT_EQ(j["firstSpawn"], false);
    // Objects in ordered_json compare as sequences, so this fixes the order of the keys as well as
    // their values.
    EXPECT_EQ(j["Materials"], json::parse(R"({"Version": 40, "HashSize": 7, "entries": [
        {"kind": "Coin", "count": 120}, {"kind": "Coffin_Empty", "count": -2}]})"));
    EXPECT_EQ(j["completedGuidances"],
              json::parse(R"({"ids": ["guidance-3", "guidance-9"], "capacity": 16,
                              "version": 11})"));
    // A default record and an absent ledger must give an explicit null. Dropping the key would not
    // do, because the reader refuses a missing field.
    EXPECT_TRUE(GameDataToJson(Models::GameData{})["completedGuidances"].is_null());
    Models::GameData absent;
    absent.Materials = MaterialLedger::Absent();
    EXPECT_TRUE(GameDataToJson(absent)["Materials"].is_null());
}

TEST(SaveJson, EveryRecordSurvivesJsonByteForByte) {
    Models::GameData withoutLedger;
    withoutLedger.Materials = MaterialLedger::Absent();
    Models::GameData withNullId = PlayedRecord();
    // The final argument lists index 1, the middle slot. The assertion below checks that this slot
    // is written as null, so the round trip really does exercise a null id.
    withNullId.completedGuidances = *GuidanceList::Restore({"a", "", "b"}, 4, 3, {1});
    ASSERT_EQ(GameDataToJson(withNullId)["completedGuidances"]["ids"],
              json::parse(R"(["a", null, "b"])"));
    Models::GameData withUnnamedKind = PlayedRecord();
    // 42 stands for a kind that has no name, so it must be written as a bare number instead of
    // text. Setting it adds a third entry after the two from PlayedRecord, hence index 2 below.
    withUnnamedKind.SetMaterial(static_cast<MaterialType>(42), 3);
    ASSERT_EQ(GameDataToJson(withUnnamedKind)["Materials"]["entries"][2],
              json::parse(R"({"kind": 42, "count": 3})"));
    for (const Models::GameData& g :
         {PlayedRecord(), Models::GameData{}, withoutLedger, withNullId, withUnnamedKind}) {
        // Going through dump and parse puts real text in the path, so number formatting and string
        // escaping are tested too, not just the in-memory tree.
        auto back = GameDataFromJson(json::parse(GameDataToJson(g).dump()));
        ASSERT_TRUE(back) << back.error();
        // Comparing encoded bytes covers whatever the file format stores, with no list of fields
        // to keep up to date here.
        EXPECT_EQ(EncodeGameData(*back), EncodeGameData(g));
    }
    // The two records cover a present list holding both 32-bit limits, and no list at all.
    for (const SavedGameRecord& r :
         {SavedGameRecord{true, std::vector<int32_t>{5, INT32_MIN, INT32_MAX}},
          SavedGameRecord{false, std::nullopt}}) {
        auto back = SavedGameFromJson(json::parse(SavedGameToJson(r).dump()));
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(*back, r);
    }
    // Floats go out in their shortest form and come back as the same float, including ones
    // where rounding through double lands next to a float boundary.
    for (float progress :
         {0.0f, 0.1f, 2.5f, 1.0e-45f, 3.4028235e38f, 16777217.0f, 7.038531e-26f, -1.5f}) {
        // 1.0e-45f becomes the smallest subnormal float, 3.4028235e38f is the largest finite one,
        // and 16777217 is 2^24 + 1, which a float cannot hold, so the literal is already 16777216.
        const SaveGraveRecord r{GraveState::coffinCompleted, progress};
        const std::string text = SaveGraveToJson(r).dump();
        auto back = SaveGraveFromJson(json::parse(text));
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(EncodeSaveGrave(*back), EncodeSaveGrave(r)) << text;
    }
    // Widened to double, 0.1f would print as 0.10000000149011612. The exact text shows that the
    // short form is written, and it also fixes the key order.
    EXPECT_EQ(SaveGraveToJson({GraveState::digged, 0.1f}).dump(),
              R"({"kind":"grave","graveState":"digged","digProgress":0.1})");
}

TEST(SaveJson, MalformedInputIsRefusedByName) {
    const json good = GameDataToJson(PlayedRecord());
    struct Case {
        const char* name;
        // Makes a single change to a copy of the good record, so the refusal can only come from
        // that change.
        std::function<void(json&)> edit;
        // A fragment that must appear in the message, usually the path to the bad value and what
        // was wrong with it.
        const char* reason;
    };
    // The integer cases sit one step outside the 32-bit range: 2147483648 is INT32_MAX + 1 and
    // -2147483649 is INT32_MIN - 1. DuplicateKind works because entry 0 is already Coin.
    // CapacityTooSmall sets 1 against two ids, and FilledMapWithoutSize sets HashSize 0 while
    // entries remain.
    const Case cases[] = {
        {"NotAnObject", [](json& j) { j = json::array(); }, "expected an object"},
        {"WrongKind", [](json& j) { j["kind"] = "grave"; }, "kind: expected \"game\""},
        {"UnknownField", [](json& j) { j["Coins"] = 3; }, "Coins: unknown field"},
        {"MissingField", [](json& j) { j.erase("NoAds"); }, "NoAds: missing field"},
        {"BoolAsNumber", [](json& j) { j["NoAds"] = 1; }, "NoAds: expected true or false"},
        {"IntTooLarge", [](json& j) { j["TotalLevel"] = 2147483648LL; },
         "TotalLevel: 2147483648 does not fit"},
        {"IntTooSmall", [](json& j) { j["Keys"] = -2147483649LL; }, "Keys: -2147483649"},
        {"IntAsFloat", [](json& j) { j["Keys"] = 1.5; }, "Keys: expected an integer, found 1.5"},
        {"UnknownKind", [](json& j) { j["Materials"]["entries"][1]["kind"] = "Gold"; },
         "Materials.entries[1].kind: \"Gold\" is not a material kind"},
        {"KindNotAWholeNumber", [](json& j) { j["Materials"]["entries"][1]["kind"] = 1.5; },
         "Materials.entries[1].kind: 1.5 is not a material kind"},
        {"KindBeyond32Bits", [](json& j) { j["Materials"]["entries"][1]["kind"] = 9999999999LL; },
         "Materials.entries[1].kind: 9999999999 does not fit"},
        {"DuplicateKind", [](json& j) { j["Materials"]["entries"][1]["kind"] = "Coin"; },
         "Coin twice"},
        {"EntriesNotArray", [](json& j) { j["Materials"]["entries"] = 3; },
         "Materials.entries: expected an array"},
        {"EntryMissingCount", [](json& j) { j["Materials"]["entries"][0].erase("count"); },
         "Materials.entries[0].count: missing field"},
        {"FilledMapWithoutSize", [](json& j) { j["Materials"]["HashSize"] = 0; }, "HashSize 0"},
        {"CapacityTooSmall", [](json& j) { j["completedGuidances"]["capacity"] = 1; },
         "capacity 1 cannot hold"},
        {"IdNotString", [](json& j) { j["completedGuidances"]["ids"][0] = 7; },
         "completedGuidances.ids[0]: expected a string or null"},
        {"LongKindIsShortened", [](json& j) { j["kind"] = std::string(5000, 'g'); },
         "kind: expected \"game\", found \"gggggggggg"},
        {"DeepKindIsNamedNotPrinted", [](json& j) { j["kind"] = json::parse("[[[[[[1]]]]]]"); },
         "kind: expected \"game\", found an array"},
        {"LongUnknownFieldIsShortened", [](json& j) { j[std::string(5000, 'x') + "\n"] = 1; },
         "xxxxxxxx...: unknown field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one edit from leaking into the next.
        json j = good;
        c.edit(j);
        auto r = GameDataFromJson(j);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find(c.reason), std::string::npos) << r.error();
        // The 5000-character kind and field name would break this limit if they were echoed whole.
        EXPECT_LT(r.error().size(), 200u) << "printed values are shortened";
        EXPECT_EQ(r.error().find('\n'), std::string::npos) << "one line";
    }

    struct Small {
        json input;
        // Picks the reader: true for SaveGraveFromJson, false for SavedGameFromJson.
        bool grave;
        const char* reason;
    };
    // None of these inputs has a "kind" key, yet each expected message is about another field. The
    // value 1e39 is a valid double but above the float maximum of about 3.4e38, so it parses and
    // the range check has to come from the reader.
    const Small small[] = {
        {json::parse(R"({"Unlocked": true, "PaidMaterials": [1, "2"]})"), false,
         "PaidMaterials[1]: expected an integer"},
        {json::parse(R"({"Unlocked": true, "PaidMaterials": {}})"), false,
         "PaidMaterials: expected an array"},
        {json::parse(R"({"graveState": "buried", "digProgress": 1})"), true,
         "\"buried\" is not a grave state"},
        {json::parse(R"({"graveState": 1, "digProgress": 1})"), true, "is not a grave state"},
        {json::parse(R"({"graveState": "digged", "digProgress": "1"})"), true,
         "digProgress: expected a number"},
        {json::parse(R"({"graveState": "digged", "digProgress": 1e39})"), true,
         "outside the range of a float"},
        {json::parse(R"({"graveState": [[[[["deep"]]]]], "digProgress": 1})"), true,
         "graveState: an array is not a grave state"},
    };
    for (const Small& c : small) {
        // Copies the message into a string, since the result it comes from is a temporary that
        // ends with this statement.
        const std::string error =
            c.grave ? SaveGraveFromJson(c.input).error() : SavedGameFromJson(c.input).error();
        EXPECT_NE(error.find(c.reason), std::string::npos) << "'" << error << "'";
    }
}

TEST(SaveJson, ParseErrorsSayWhereAndNeverThrowOrRecurse) {
    struct Case {
        const char* name;
        std::string text;
        // Every fragment must be found, so a case can check the path, the position and the cause
        // together.
        std::vector<const char*> reasons;
    };
    const Case cases[] = {
        {"syntax", "{\"TotalLevel\": 3,\n \"NoAds\": tru }", {"at NoAds", "line 2"}},
        {"number out of range",
         "{\"Materials\": {\"entries\": [{\"count\": 1e400}]}}",
         {"at Materials.entries[0].count", "line 1, column 38", "number overflow", "1e400"}},
        {"negative out of range", "{\"digProgress\":\n-1e999}", {"at digProgress", "line 2"}},
        {"deep arrays", std::string(200000, '['), {"nested deeper than 16 levels"}},
        {"deep objects",
         [] {
             // Opens 100000 objects and closes none. The depth limit must stop the parse early, as
             // one call per level could exhaust the stack. The repeated key also makes a very long
             // path, which must still fit the length limit below.
             std::string t;
             for (int i = 0; i < 100000; ++i)
                 t += "{\"children\":";
             return t;
         }(),
         {"at children.children", "nested deeper"}},
        {"invalid UTF-8", "{\"kind\": \"\xff\xfe\"}", {"at kind", "UTF-8"}},
        {"long bad token",
         "{\"kind\": \"" + std::string(100000, 't') + "\\q\"}",
         {"at kind", "..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bad = ParseJsonText(c.text);
        ASSERT_FALSE(bad);
        for (const char* reason : c.reasons)
            EXPECT_NE(bad.error().find(reason), std::string::npos) << bad.error();
        // The library starts its exception texts with this tag, so finding it would mean that raw
        // text had been passed on.
        EXPECT_EQ(bad.error().find("[json.exception"), std::string::npos) << bad.error();
        EXPECT_EQ(bad.error().find('\n'), std::string::npos) << bad.error();
        EXPECT_LT(bad.error().size(), 300u);
    }
    // Five levels of mixed objects and arrays, well under the limit of 16, must parse to the same
    // value the library gives.
    auto nested = ParseJsonText(R"({"a": [1, {"b": [[2]]}]})");
    ASSERT_TRUE(nested) << nested.error();
    EXPECT_EQ(nested.value(), json::parse(R"({"a": [1, {"b": [[2]]}]})"));
    // A repeated key is accepted here, and the last value wins.
    EXPECT_EQ(ParseJsonText(R"({"a": 1, "a": 2})").value(), json::parse(R"({"a": 2})"));
}

}  // namespace
}  // namespace tw
