// The player's decimal separator, read from a locale without switching the process's own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/NumberLocale.h"
#include "support/SceneFixture.h"

// glibc keeps the locale path it is given in LOCPATH for the rest of the process, which a
// sanitizer build's leak check reports as lost. It is the C library's, once per path; the
// sanitizer reads these patterns, other builds never call this.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:__argz_add_sep\n";
}

namespace tw::test {
namespace {

/// Puts the point back, and the environment the test changed, whatever the test did.
class NumberLocaleTest : public ::testing::Test {
protected:
    void TearDown() override {
        SetDecimalSeparator(".");
        unsetenv("LOCPATH");
        if (savedLcAll)
            setenv("LC_ALL", savedLcAll->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }
    void SetUp() override {
        if (const char* v = std::getenv("LC_ALL"))
            savedLcAll = v;
    }

    /// Builds the German locale into a temporary folder the C library is pointed at, or
    /// returns false where this machine has no locale sources to build it from.
    bool BuildGerman() {
        namespace fs = std::filesystem;
        if (!fs::exists("/usr/share/i18n/locales/de_DE") || !fs::exists("/usr/bin/localedef"))
            return false;
        const fs::path out = folder.path() / "de_DE.UTF-8";
        const std::string cmd =
            "/usr/bin/localedef -i de_DE -f UTF-8 '" + out.string() + "' >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0 || !fs::exists(out / "LC_NUMERIC"))
            return false;
        setenv("LOCPATH", folder.path().c_str(), 1);
        return true;
    }

    TempFolder folder;
    std::optional<std::string> savedLcAll;
};

TEST_F(NumberLocaleTest, TheCLocaleAndUnknownOnesKeepThePoint) {
    ASSERT_TRUE(UseNumberLocale("C").ok());
    EXPECT_EQ(DecimalSeparator(), ".");

    SetDecimalSeparator(",");
    Status s = UseNumberLocale("xx_NOWHERE.UTF-8");
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.error().find("\"xx_NOWHERE.UTF-8\" is not installed"), std::string::npos)
        << s.error();
    EXPECT_EQ(DecimalSeparator(), ",") << "a failed choice changes nothing";

    SetDecimalSeparator("");
    EXPECT_EQ(DecimalSeparator(), ".") << "no separator at all is no choice";
}

TEST_F(NumberLocaleTest, AGermanPlayerGetsACommaAndTheProcessKeepsItsPoint) {
    if (!BuildGerman())
        GTEST_SKIP() << "no locale sources on this machine to build de_DE from";
    ASSERT_TRUE(UseNumberLocale("de_DE.UTF-8").ok());
    EXPECT_EQ(DecimalSeparator(), ",");
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1.5") << "files and messages still print a point";

    // The environment's choice, as the game reads it at start-up.
    SetDecimalSeparator(".");
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    ASSERT_TRUE(UseNumberLocale("").ok());
    EXPECT_EQ(DecimalSeparator(), ",");
}

}  // namespace
}  // namespace tw::test
