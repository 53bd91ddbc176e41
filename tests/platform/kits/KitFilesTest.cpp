// Files of the kits: the settings, read only when they are a small regular JSON file and
// never echoed, since their values are the publisher's secrets; the installation's id, reused
// only when it is one the game wrote; and the call logs, written whatever text a call carries.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/kits/KitLog.h"
#include "platform/kits/Kits.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

// Puts files on disk in good and bad states, then checks what the kits make of them. The settings
// tests write a file into a temporary folder and pass its path to KitSettings::Load, looking at
// the values or at the error text. The device id test starts a new World on the same data folder
// for each stored id, as a restart of the game would. The log tests make calls and read the JSON
// lines back from disk while the logging object still exists, so a record has to be in the file by
// the time its call returns.
class KitSettingsTest : public ::testing::Test {
protected:
    // Keys set in the shell that runs the tests must not reach them. The variables are removed for
    // the whole process and not put back.
    void SetUp() override {
        ::unsetenv("TOMBWRIGHT_AD_SDK_KEY");
        ::unsetenv("TOMBWRIGHT_ATTRIBUTION_APP_TOKEN");
    }
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const auto file = dir.path() / name;
        // The unnamed stream closes at the end of the statement, so the text is on disk before the
        // path is returned. Binary mode keeps bytes such as 0xff as given.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    TempFolder dir;
};

TEST_F(KitSettingsTest, ReadsBothKeysAndTreatsAnAbsentFileAsEmpty) {
    auto s = KitSettings::Load(
        Write("kits.json", R"({"adSdkKey": "ad-123", "attributionAppToken": "tok-456"})"));
    ASSERT_TRUE(s.ok()) << s.error();
    EXPECT_EQ(s->adSdkKey, "ad-123");
    EXPECT_EQ(s->attributionAppToken, "tok-456");
    // A missing file is a success with empty keys, not an error.
    auto absent = KitSettings::Load(dir.path() / "missing.json");
    ASSERT_TRUE(absent.ok()) << absent.error();
    EXPECT_TRUE(absent->adSdkKey.empty());
}

TEST_F(KitSettingsTest, BadFilesAreRefusedWithAMessageThatNeverShowsAValue) {
    ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
    std::filesystem::create_directories(dir.path() / "folder");
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::string expect;
    };
    // Balanced brackets are valid JSON, so depth is the reason for refusal. The eight [0] steps in
    // the message lead to the ninth array, the first one over the limit of 8.
    const std::string nested = std::string(100, '[') + std::string(100, ']');
    // Each row should fail for one reason: the large file is 70000 spaces, which JSON permits,
    // plus "{}", hence 70002 bytes. In the UTF-8 row the bad byte follows 22 good ones, hence
    // column 23.
    const Case cases[] = {
        {"a device", "/dev/zero", "cannot read /dev/zero: not a regular file (the settings file)"},
        {"a FIFO", dir.path() / "pipe", "pipe: not a regular file (the settings file)"},
        {"a folder", dir.path() / "folder", "folder: not a regular file (the settings file)"},
        {"too large", Write("big.json", std::string(70000, ' ') + "{}"),
         "big.json: 70002 bytes, more than the 65536 allowed"},
        {"nested too deep", Write("deep.json", nested),
         "deep.json: [0][0][0][0][0][0][0][0]: nested deeper than 8 levels"},
        {"number beyond a double", Write("num.json", R"({"adSdkKey": 1e400})"),
         "num.json: adSdkKey: must be a string"},
        {"not UTF-8", Write("utf.json", "{\"adSdkKey\": \"SECRET-1\xff\"}"),
         "utf.json: line 1, column 23 (at adSdkKey): not valid JSON: text that is not UTF-8"},
        {"broken after a secret",
         Write("syntax.json", R"({"adSdkKey": "SECRET-1" "attributionAppToken": "SECRET-2"})"),
         "syntax.json: line 1, column "},
        {"unknown setting",
         Write("unknown.json", "{\"" + std::string(100, 'k') + "\": \"SECRET-1\"}"),
         "unknown.json: unknown setting \"kkkkkkkk"},
        {"not an object", Write("list.json", R"(["SECRET-1"])"),
         "list.json: the settings file is not a JSON object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = KitSettings::Load(c.file);
        ASSERT_FALSE(s.ok());
        // A partial match, because the temporary folder's path differs between runs.
        EXPECT_NE(s.error().find(c.expect), std::string::npos) << s.error();
        // The secret values in the table all contain this word, so finding it means a value
        // leaked. A new row with a secret should use it too.
        EXPECT_EQ(s.error().find("SECRET"), std::string::npos) << "a value shown: " << s.error();
        EXPECT_LE(s.error().size(), 300u) << s.error();
    }
}

class KitFilesTest : public SceneFixture {};

TEST_F(KitFilesTest, ADamagedDeviceIdIsReplacedAndAGoodOneKept) {
    const auto file = data.path() / "kits" / "device-id";
    std::filesystem::create_directories(file.parent_path());
    const std::string good = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";
    struct Case {
        const char* name;
        std::string bytes;
        bool kept;
    };
    // The first three damaged ids are 36 bytes long like the good one, so a check of length alone
    // would accept them.
    const Case cases[] = {
        {"the form the game writes", good, true},
        {"not UTF-8, right length", std::string(36, '\xff'), false},
        {"a newline in it", std::string(35, 'a') + "\n", false},
        {"dashes in the wrong places", std::string(36, '-'), false},
        {"one byte too long", good + "0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
        // Built after the file is written and destroyed before the next case, so no id is carried
        // over in memory.
        World w(MakeSettings(TestAssetRoot(), data.path()));
        Kits& kits = w.System<Kits>();
        const std::string id = kits.deviceUniqueIdentifier();
        if (c.kept) {
            EXPECT_EQ(id, good);
            continue;
        }
        ASSERT_EQ(id.size(), 36u);
        EXPECT_NE(id, c.bytes);
        std::ifstream in(file, std::ios::binary);
        // The empty braces are the end iterator, so the whole file is read and even an extra
        // newline after the id would fail the comparison.
        const std::string stored((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(stored, id) << "the fresh id is kept for the next start";
        // The ad kit logs the id: a damaged one used to make the log's JSON writer throw.
        kits.ads().SetUserId(id);
    }
}

TEST_F(KitFilesTest, ACallWithTextThatIsNotUtf8IsStillLogged) {
    Kits& kits = world.System<Kits>();
    kits.analytics().ProgressionComplete("Land\xff\xfe_3");
    std::ifstream in(data.path() / "logs" / "analytics.jsonl");
    std::string line, last;
    // Keeps the last line, so records written earlier do not matter.
    while (std::getline(in, line))
        last = line;
    // Each bad byte becomes its own three-byte U+FFFD: two go in, two come out, and the text
    // around them is unchanged.
    EXPECT_NE(last.find("\"progression\":\"Land\xef\xbf\xbd\xef\xbf\xbd_3\""), std::string::npos)
        << "bad bytes become U+FFFD: " << last;
}

TEST_F(KitFilesTest, ALogThatCannotBeWrittenIsTriedAgainAtTheNextCall) {
    TempFolder folder;
    const auto logs = folder.path() / "logs";
    // A regular file with the folder's name makes creating the folder fail.
    std::ofstream(logs) << "a file where the folder goes";
    KitLog log(logs, "social");
    testing::internal::CaptureStderr();
    log.Record("Initialize");
    log.Record("ActivateApp");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot write the social kit log"), std::string::npos) << err;
    // Looks for a second message starting one character after the first.
    EXPECT_EQ(err.find("kit log", err.find("kit log") + 1), std::string::npos)
        << "reported once: " << err;

    std::filesystem::remove(logs);
    // The same KitLog must recover by itself. These calls come in the opposite order to the failed
    // ones, so a replay of the lost calls would put Initialize first and be noticed.
    log.Record("ActivateApp");
    log.Record("Initialize");
    std::ifstream in(logs / "social.jsonl");
    std::string first, second, more;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_NE(first.find("\"call\":\"ActivateApp\""), std::string::npos) << first;
    EXPECT_NE(second.find("\"call\":\"Initialize\""), std::string::npos) << second;
    EXPECT_FALSE(std::getline(in, more)) << "only the calls after the folder could be made";
}

}  // namespace
}  // namespace tw::test
