// The persistent data folder: whole-file replacement, listing, deletion, moving rejected
// files aside, and refusal of names that would reach outside the folder.
#include "platform/storage/DataFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include "support/Files.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Slurp;

// A scratch folder per test, with the data folder one level down so a name that escaped it
// would land in the scratch folder where the test can see it.
class DataFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tw-datafolder-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch_ = pattern;
        // Only the name is set. The folder is not made here, so a test can see DataFolder create
        // it.
        root_ = scratch_ / "data";
    }
    void TearDown() override { fs::remove_all(scratch_); }

    // This reads the disk directly instead of calling DataFolder::List, so a leftover temporary
    // file shows up even if the class would not list it. Folders are included as well.
    std::vector<std::string> FilesIn(const fs::path& dir) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) {
            names.push_back(e.path().filename().string());
        }
        // A directory iterator gives entries in no fixed order, so they are sorted to be
        // comparable with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path scratch_;
    fs::path root_;
};

TEST_F(DataFolderTest, CreatesItsFolderAndWritesReadsAndReplacesWholeFiles) {
    // Neither root_ nor "nested" exists yet, so the constructor has to create both levels.
    DataFolder folder(root_ / "nested");
    EXPECT_TRUE(fs::is_directory(root_ / "nested"));
    EXPECT_FALSE(folder.Exists("/GameData.save"));

    // The longer text goes first: if the second write reused the file without shortening it, the
    // end of this one would still be there after "second".
    ASSERT_TRUE(folder.Write("/GameData.save", Bytes("first version, long")));
    EXPECT_TRUE(folder.Exists("/GameData.save"));
    ASSERT_TRUE(folder.Write("/GameData.save", Bytes("second")));

    auto read = folder.Read("/GameData.save");
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, Bytes("second"));  // replaced whole, nothing of the longer file left
    // The leading slash must not be taken as the root of the file system. Joining std::filesystem
    // paths with an absolute right-hand side would drop the folder and give /GameData.save.
    EXPECT_EQ(folder.Path("/GameData.save").value(), root_ / "nested" / "GameData.save");
    // No temporary file is left beside it.
    EXPECT_EQ(FilesIn(root_ / "nested"), std::vector<std::string>{"GameData.save"});

    ASSERT_TRUE(folder.Write("/Empty.save", {}));
    // An empty file is a successful read of no bytes, unlike a missing file, which is an error.
    EXPECT_EQ(folder.Read("/Empty.save").value(), std::vector<uint8_t>{});
}

TEST_F(DataFolderTest, FailedReplaceKeepsWhatWasThereAndLeavesNoTemporaryFile) {
    DataFolder folder(root_);
    // A folder of that name cannot be replaced by a file: the rename fails after the
    // temporary file was written.
    fs::create_directories(root_ / "Land_0.save" / "inside");
    const Status s = folder.Write("/Land_0.save", Bytes("new"));
    ASSERT_FALSE(s);
    EXPECT_NE(s.error().find("Land_0.save"), std::string::npos) << s.error();
    EXPECT_TRUE(fs::is_directory(root_ / "Land_0.save" / "inside"));
    EXPECT_EQ(FilesIn(root_), std::vector<std::string>{"Land_0.save"});

    auto read = folder.Read("/Land_0.save");
    ASSERT_FALSE(read);
    EXPECT_NE(read.error().find("not a regular file"), std::string::npos) << read.error();
    auto missing = folder.Read("/Missing.save");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("Missing.save"), std::string::npos) << missing.error();
}

TEST_F(DataFolderTest, ListsFilesDirectlyInsideSortedAndDeletesThem) {
    DataFolder folder(root_);
    // The names are written out of order so that the sorted result means something. A dot sorts
    // before capital letters, which puts /.hidden first.
    for (const char* name : {"/Land_0.save", "/Building_2.save", "/GameData.save", "/.hidden"}) {
        ASSERT_TRUE(folder.Write(name, Bytes("x")));
    }
    fs::create_directories(root_ / "rejected");
    std::ofstream(root_ / "rejected" / "Old.save") << "kept";

    const std::vector<std::string> listed = folder.List();
    EXPECT_EQ(listed, (std::vector<std::string>{"/.hidden", "/Building_2.save", "/GameData.save",
                                                "/Land_0.save"}));

    // The wipe: delete everything listed.
    for (const std::string& name : listed) {
        ASSERT_TRUE(folder.Delete(name));
    }
    EXPECT_TRUE(folder.List().empty());
    // The wipe goes by what List returns, so files in the rejected folder are outside its reach.
    EXPECT_EQ(Slurp(root_ / "rejected" / "Old.save"), "kept");
    EXPECT_TRUE(folder.Delete("/GameData.save")) << "deleting a missing file is not an error";
    EXPECT_FALSE(folder.Delete("/rejected")) << "a folder is not deleted";
}

TEST_F(DataFolderTest, MoveAsideKeepsEveryRejectedCopy) {
    DataFolder folder(root_);
    ASSERT_TRUE(folder.Write("/GameData.save", Bytes("damaged one")));
    auto first = folder.MoveAside("/GameData.save");
    ASSERT_TRUE(first) << first.error();
    EXPECT_FALSE(folder.Exists("/GameData.save"));
    EXPECT_EQ(first->parent_path(), root_ / "rejected");
    // rfind with position 0 can match only at the start, so this is a prefix test: the copy keeps
    // the full original name and adds a dot and a suffix that tells copies apart.
    EXPECT_EQ(first->filename().string().rfind("GameData.save.", 0), 0u) << *first;
    EXPECT_EQ(Slurp(*first), "damaged one");

    // Moved again at once, within the same millisecond as likely as not: neither copy is lost.
    ASSERT_TRUE(folder.Write("/GameData.save", Bytes("damaged two")));
    auto second = folder.MoveAside("/GameData.save");
    ASSERT_TRUE(second) << second.error();
    EXPECT_NE(*first, *second);
    EXPECT_EQ(Slurp(*first), "damaged one");
    EXPECT_EQ(Slurp(*second), "damaged two");
    EXPECT_TRUE(folder.List().empty()) << "rejected files are out of the folder's listing";

    // The file has already been moved, so there is nothing to keep. This is an error here, while
    // deleting a missing file counts as success.
    auto missing = folder.MoveAside("/GameData.save");
    EXPECT_FALSE(missing);
}

TEST_F(DataFolderTest, RefusesNamesThatAreNotOnePlainFileName) {
    DataFolder folder(root_);
    // Joined to the data folder, "/../outside" leads to exactly this file, so a write that got
    // through would change its text.
    std::ofstream(scratch_ / "outside") << "untouched";
    // The length 9 is given because a string built from the bare literal would end at the zero
    // byte. System calls stop there too and would see "/out", a different file from the one named.
    const std::string badNames[] = {
        "",
        "GameData.save",
        "/",
        "//outside",
        "/../outside",
        "/..",
        "/.",
        "/a/b",
        "/rejected/",
        std::string("/out\0side", 9),
        "/" + std::string(kMaxFileNameBytes + 1, 'a'),  // no file system holds it
    };
    for (const std::string& name : badNames) {
        SCOPED_TRACE("name '" + name + "'");
        EXPECT_FALSE(DataFolder::ValidateName(name));
        EXPECT_FALSE(folder.Path(name));
        EXPECT_FALSE(folder.Exists(name));
        const Status written = folder.Write(name, Bytes("overwritten"));
        ASSERT_FALSE(written);
        EXPECT_NE(written.error().find("save file name"), std::string::npos) << written.error();
        EXPECT_FALSE(folder.Read(name));
        EXPECT_FALSE(folder.Delete(name));
        EXPECT_FALSE(folder.MoveAside(name));
    }
    EXPECT_EQ(Slurp(scratch_ / "outside"), "untouched");
    EXPECT_TRUE(folder.List().empty());
    // Only one and two dots have a special meaning as file names; three dots are an ordinary name
    // and are accepted, as is a space.
    for (const char* good : {"/GameData.save", "/Land_0_3.save", "/...", "/a b"}) {
        EXPECT_TRUE(DataFolder::ValidateName(good)) << good;
    }
}

TEST(DataFolder, DefaultRootFollowsXdgDataHomeThenHome) {
    // The value is copied into a string because the pointer from getenv may not survive the setenv
    // calls below. An empty optional records that the variable was not set, which differs from set
    // but empty.
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto xdg = saved("XDG_DATA_HOME");
    const auto home = saved("HOME");

    setenv("HOME", "/home/player", 1);
    setenv("XDG_DATA_HOME", "/data/player", 1);
    EXPECT_EQ(DataFolder::DefaultRoot(), fs::path("/data/player/tombwright"));
    // The XDG rules require absolute paths and tell programs to ignore relative ones, so the
    // result is the same as with the variable unset.
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_EQ(DataFolder::DefaultRoot(), fs::path("/home/player/.local/share/tombwright"));
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(DataFolder::DefaultRoot(), fs::path("/home/player/.local/share/tombwright"));

    // A variable that was unset is removed again and not set to an empty text, so later tests in
    // this process see the environment as it was. The checks above are EXPECT, which carries on
    // after a failure, so this point is still reached.
    auto restore = [](const char* name, const std::optional<std::string>& v) {
        v ? setenv(name, v->c_str(), 1) : unsetenv(name);
    };
    restore("XDG_DATA_HOME", xdg);
    restore("HOME", home);
}

}  // namespace
}  // namespace tw
