// Numbers in level data, input scripts and save JSON are read and written without the
// locale, the same with every standard library: what is read, where reading stops, and
// what is out of range. Under node (the web build) this checks the replacement for the
// library's missing conversions; natively it checks the standard ones it forwards to.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include "platform/core/FloatChars.h"

namespace tw::test {
namespace {

struct ReadCase {
    std::string_view text;
    std::errc ec;
    size_t used;   // characters read
    double value;  // when ec is no error; NaN for "nan"
};

TEST(FloatCharsTest, ReadsTheGeneralFormatAndStopsWhereItEnds) {
    const ReadCase cases[] = {
        {"0", {}, 1, 0},
        {"1.5", {}, 3, 1.5},
        {"-2.25", {}, 5, -2.25},
        {".5", {}, 2, 0.5},
        {"5.", {}, 2, 5},
        {"1e3", {}, 3, 1000},
        {"1E-2x", {}, 4, 0.01},
        {"2e", {}, 1, 2},  // an exponent without digits is not read
        {"2e+", {}, 1, 2},
        {"0x10", {}, 1, 0},  // no hex: the 0 only
        {"12 34", {}, 2, 12},
        {"3,5", {}, 1, 3},  // a decimal comma is not a decimal mark, in any locale
        {"inf", {}, 3, INFINITY},
        {"-Infinity", {}, 9, -INFINITY},
        {"nan", {}, 3, NAN},
        {"+1", std::errc::invalid_argument, 0, 0},
        {" 1", std::errc::invalid_argument, 0, 0},
        {"", std::errc::invalid_argument, 0, 0},
        {"-", std::errc::invalid_argument, 0, 0},
        {".", std::errc::invalid_argument, 0, 0},
        {"e5", std::errc::invalid_argument, 0, 0},
        {"1e999", std::errc::result_out_of_range, 5, 0},
        {"-1e999", std::errc::result_out_of_range, 6, 0},
        {"1e-400", std::errc::result_out_of_range, 6, 0},  // too small: it would read as 0
        {"1e-310", {}, 6, 1e-310},                         // a subnormal is a number
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(std::string(c.text));
        double d = 42;
        const auto r = FloatFromChars(c.text.data(), c.text.data() + c.text.size(), d);
        EXPECT_EQ(r.ec, c.ec);
        if (c.ec == std::errc::invalid_argument) {
            EXPECT_EQ(r.ptr, c.text.data());
            EXPECT_EQ(d, 42);
            continue;
        }
        EXPECT_EQ(static_cast<size_t>(r.ptr - c.text.data()), c.used);
        if (c.ec == std::errc::result_out_of_range)
            EXPECT_EQ(d, 42) << "an out-of-range number leaves the value as it was";
        else if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(d));
        else
            EXPECT_EQ(d, c.value);
    }
}

TEST(FloatCharsTest, FloatsHaveTheirOwnRange) {
    // Beyond a float, within a double.
    const std::string_view big = "1e39";
    float f = 7;
    EXPECT_EQ(FloatFromChars(big.data(), big.data() + big.size(), f).ec,
              std::errc::result_out_of_range);
    EXPECT_EQ(f, 7);
    const std::string_view max = "3.4028234e38";
    EXPECT_EQ(FloatFromChars(max.data(), max.data() + max.size(), f).ec, std::errc{});
    EXPECT_EQ(f, std::numeric_limits<float>::max());
    const std::string_view tenth = "0.1";
    EXPECT_EQ(FloatFromChars(tenth.data(), tenth.data() + tenth.size(), f).ec, std::errc{});
    EXPECT_EQ(f, 0.1f) << "rounded once, to the nearest float";
}

TEST(FloatCharsTest, WritesTheShortestTextThatReadsBack) {
    const struct {
        float value;
        std::string_view text;
    } cases[] = {
        {0.1f, "0.1"},   {1.5f, "1.5"}, {-2.0f, "-2"},
        {100.0f, "100"}, {0.3f, "0.3"}, {1.0f / 3.0f, "0.33333334"},
    };
    for (const auto& c : cases) {
        char buf[32];
        const auto r = FloatToChars(buf, buf + sizeof buf, c.value);
        ASSERT_EQ(r.ec, std::errc{});
        EXPECT_EQ(std::string_view(buf, static_cast<size_t>(r.ptr - buf)), c.text);
    }
    // Every float reads back as itself, whatever form it was written in.
    for (float v : {std::numeric_limits<float>::max(), std::numeric_limits<float>::min(),
                    std::numeric_limits<float>::denorm_min(), 123456.79f, -7.0e-12f, 16777217.0f}) {
        char buf[32];
        const auto w = FloatToChars(buf, buf + sizeof buf, v);
        ASSERT_EQ(w.ec, std::errc{});
        float back = 0;
        const auto r = FloatFromChars(buf, w.ptr, back);
        EXPECT_EQ(r.ptr, w.ptr);
        EXPECT_EQ(back, v) << std::string_view(buf, static_cast<size_t>(w.ptr - buf));
    }
    char tiny[2];
    EXPECT_EQ(FloatToChars(tiny, tiny + sizeof tiny, 0.125f).ec, std::errc::value_too_large);
}

}  // namespace
}  // namespace tw::test
