// Reading JSON the game does not control: bounded nesting and lengths, numbers too large for
// a double kept for the field to report, and messages that stay one short line whatever the
// file holds.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/MessageText.h"
#include "platform/scene/JsonReader.h"

namespace tw::test {
namespace {

using nlohmann::json;

// The closing brackets match the opening ones, so the text is valid JSON and depth alone can fail
// it. Nested(2) gives [[]], two levels with the inner list empty.
std::string Nested(int depth) {
    return std::string(static_cast<size_t>(depth), '[') +
           std::string(static_cast<size_t>(depth), ']');
}

// `n` times `c`, quoted and marked as cut, built by appending: GCC 12 misreads a literal
// plus a string as overlapping copies.
std::string CutShown(size_t n, char c) {
    // The result is n + 5 bytes: CutShown(3, 'x') gives "xxx"..., with the dots outside the
    // closing quote because they are not part of the value.
    std::string s(1, '"');
    s.append(n, c).append("\"...");
    return s;
}

TEST(JsonReader, NumbersTooLargeForADoubleReadAsInfiniteInTheirPlace) {
    // The largest finite double is about 1.8e308, so 1e400 and -2e999 cannot be held, while 1e-400
    // lies below the smallest one and rounds to zero.
    auto j = ParseJson(R"({"a": 1e400, "b": [1, -2e999, 3], "c": 1e-400, "d": "1e400", "e": 7})",
                       "n.json");
    ASSERT_TRUE(j.ok()) << j.error();
    EXPECT_TRUE(std::isinf((*j)["a"].get<double>()));
    EXPECT_GT((*j)["a"].get<double>(), 0);
    EXPECT_EQ((*j)["b"][0], 1);
    EXPECT_TRUE(std::isinf((*j)["b"][1].get<double>()));
    EXPECT_LT((*j)["b"][1].get<double>(), 0);
    EXPECT_EQ((*j)["b"][2], 3) << "numbers after the patched one keep their own values";
    EXPECT_EQ((*j)["c"].get<double>(), 0.0) << "a number too small is plain zero";
    EXPECT_EQ((*j)["d"], "1e400") << "inside a string it is text";
    EXPECT_EQ((*j)["e"], 7);
    // Told apart by size, not by how they are written.
    struct Edge {
        const char* number;
        bool infinite;
    };
    // The exponent alone does not decide: 0.5e309 is 5e308 and overflows, while 100e306 is 1e308
    // and fits. 4e-320 is a subnormal double, and zero stays zero under any exponent.
    const Edge edges[] = {
        {"1.8e308", true},  {"0.5e309", true},    {"-200000000000000000000000e285", true},
        {"1.7e308", false}, {"100e306", false},   {"0.1e-330", false},
        {"4e-320", false},  {"0.0e99999", false}, {"1e99999999999999999999", true},
    };
    for (const Edge& e : edges) {
        auto v = ParseJson(std::string("[") + e.number + "]", "n.json");
        ASSERT_TRUE(v.ok()) << e.number << ": " << v.error();
        EXPECT_EQ(std::isinf((*v)[0].get<double>()), e.infinite) << e.number;
    }
    // Digits past 64 bits are a finite double, not an overflow.
    auto big = ParseJson("[123456789012345678901234567890]", "n.json");
    ASSERT_TRUE(big.ok()) << big.error();
    EXPECT_TRUE((*big)[0].is_number_float());
}

TEST(JsonReader, NestingIsBoundedAtTheLimitExactly) {
    JsonLimits limits;
    // The default limit is 64, as the message below shows: 64 levels pass and 65 fail, so a check
    // that is off by one fails here.
    EXPECT_TRUE(ParseJson(Nested(limits.maxDepth), "d.json").ok());
    auto deep = ParseJson(Nested(limits.maxDepth + 1), "d.json");
    ASSERT_FALSE(deep.ok());
    EXPECT_NE(deep.error().find("nested deeper than 64 levels"), std::string::npos) << deep.error();
    // Far past any stack: refused as soon as the limit is crossed, the message stays short.
    auto hostile = ParseJson(Nested(1000000), "d.json");
    ASSERT_FALSE(hostile.ok());
    // At the limit the path alone could be 64 times [0], which is 192 bytes, so with the reason
    // added the message passes 200 unless the path is shortened.
    EXPECT_LT(hostile.error().size(), 200u) << hostile.error();
}

TEST(JsonReader, ValuesInAFileAreCountedAtTheLimitExactly) {
    JsonLimits limits;
    limits.maxValues = 5;  // the list and four numbers
    EXPECT_TRUE(ParseJson("[1, 2, 3, 4]", "v.json", limits).ok());
    auto many = ParseJson("[1, 2, 3, 4, 5]", "v.json", limits);
    ASSERT_FALSE(many.ok());
    EXPECT_EQ(many.error(), "v.json: [4]: more than 5 values in the file");
    // Empty lists count just as numbers do: the outer list and five inner ones make six values,
    // and the sixth is refused at index 4.
    auto nested = ParseJson("[[], [], [], [], []]", "v.json", limits);
    ASSERT_FALSE(nested.ok());
    EXPECT_EQ(nested.error(), "v.json: [4]: more than 5 values in the file");
}

TEST(JsonReader, BadFilesGiveOneShortLineWithFilePlaceAndReason) {
    struct Case {
        const char* name;
        std::string text;
        const char* expect;  // parts of the message, in order
        const char* expect2;
    };
    const std::string longKey(300, 'k');
    const std::string longString(20000, 's');
    // Columns count from 1 and point to where reading stopped. The cut short text has 13
    // characters, so its end is column 14. In the second line position case the newline follows 10
    // characters and is column 11. The bytes ed a0 80 have the shape of a three-byte character but
    // encode a surrogate, which UTF-8 forbids.
    const Case cases[] = {
        {"invalid UTF-8 in a value", "{\"objects\": [{\"name\": \"Cr\xff\xfe\"}]}",
         "b.json: line 1, column ", "(at objects[0].name): not valid JSON: text that is not UTF-8"},
        {"over-long UTF-8 form of '/'", "{\"name\": \"\xc0\xaf\"}", "(at name)",
         "text that is not UTF-8"},
        {"invalid UTF-8 in a key", "{\"a\": 1, \"\xed\xa0\x80\": 2}", "b.json: line 1",
         "text that is not UTF-8"},
        {"lone surrogate escape", R"({"name": "\ud800"})", "(at name)", "surrogate"},
        {"key too long", "{\"objects\": [{\"" + longKey + "\": 1}]}",
         "b.json: objects[0]: ", "a key of 300 bytes, more than the 128 allowed"},
        {"string too long", "{\"label\": \"" + longString + "\"}",
         "b.json: label: ", "a string of 20000 bytes, more than the 16384 allowed"},
        {"duplicate key", R"({"a": {"mass": 1, "mass": 2}})",
         "b.json: a.mass: ", "a second \"mass\" in the same object"},
        {"cut short", R"({"objects": [)",
         "b.json: line 1, column 14 (at objects[0]):", "not valid JSON"},
        {"trailing text", "{}\n{}", "b.json: line 2, column 1: not valid JSON", ""},
        {"second line position", "{\n  \"a\": tru\n}", "b.json: line 2, column 11 (at a)",
         "invalid literal"},
        {"deep path keeps both ends",
         "{\"a\":{\"b\":{\"c\":{\"d\":{\"e\":{\"f\":{\"g\":{\"h\":{\"i\":{\"j\":x}}}}}}}}}}",
         "(at a.b.c.d...g.h.i.j)", "not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = ParseJson(c.text, "b.json");
        ASSERT_FALSE(r.ok());
        const std::string& e = r.error();
        // The second part is searched for from where the first begins, which fixes their order.
        // When the first is missing the search starts at 0, so the second check still gives a
        // result of its own.
        const size_t first = e.find(c.expect);
        EXPECT_NE(first, std::string::npos) << e;
        EXPECT_NE(e.find(c.expect2, first == std::string::npos ? 0 : first), std::string::npos)
            << e;
        EXPECT_EQ(e.find('\n'), std::string::npos) << e;
        EXPECT_TRUE(IsValidUtf8(e)) << e;
        EXPECT_LE(e.size(), kMessageBytes + 5) << e;
    }
}

TEST(JsonReader, ValuesAndTextInMessagesAreShortEscapedAndValidUtf8) {
    struct Case {
        std::string value;
        std::string shown;
    };
    // The byte c3 opens a two-byte character, so at the end of the text it is incomplete and is
    // escaped, while the complete c3 a9 is kept. The cut falls at 48 bytes: 47 x and a two-byte
    // character make 49, and a cut at 48 would split the character, so 47 bytes stay.
    const Case quoted[] = {
        {"Sour", "\"Sour\""},
        {"two\nlines\t\"q\" \\", "\"two\\nlines\\t\\\"q\\\" \\\\\""},
        {"bad\xff\xc3", "\"bad\\xff\\xc3\""},
        {"\xc3\xa9t\xc3\xa9", "\"\xc3\xa9t\xc3\xa9\""},
        {std::string(100, 'x'), CutShown(48, 'x')},
        // Cut between characters, never inside one.
        {std::string(47, 'x').append("\xc3\xa9"), CutShown(47, 'x')},
    };
    for (const Case& c : quoted)
        EXPECT_EQ(QuoteText(c.value), c.shown);

    // Containers are shown by kind alone, so the description stays short however much they hold.
    EXPECT_EQ(DescribeValue(json::parse("[[[1]]]")), "a list");
    EXPECT_EQ(DescribeValue(json::parse(R"({"a": {"b": 1}})")), "an object");
    EXPECT_EQ(DescribeValue(json(std::string(5000, 'z'))), CutShown(48, 'z'));
    EXPECT_EQ(DescribeValue(json(2.5)), "2.5");
    EXPECT_EQ(DescribeValue(json(-3)), "-3");

    // This makes 5026 bytes, of which 5000 are filler between the file name and the reason, so the
    // cut has to come from the middle.
    const std::string longMessage = "file.json: " + std::string(5000, 'm') + ": what is wrong";
    const std::string clipped = OneLine(longMessage);
    EXPECT_LE(clipped.size(), kMessageBytes + 5);
    EXPECT_EQ(clipped.rfind("file.json: ", 0), 0u) << "the file stays at the start";
    EXPECT_NE(clipped.find(": what is wrong"), std::string::npos) << "the reason stays at the end";
    EXPECT_EQ(OneLine("a\nb\x01"), "a\\nb\\x01");
}

}  // namespace
}  // namespace tw::test
