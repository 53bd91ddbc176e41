// The data folder's journal: what counts as a complete record (a cut or a changed byte
// anywhere makes it torn), and the start-up replay: a complete record applied and a torn one
// dropped, a record naming a file outside the folder refused, and a record whose files the
// device will not take kept for the game to commit again.
#include "platform/storage/Journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/World.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Storage.h"
#include "support/Files.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

const std::vector<FileSave> kFrame = {{"/Land_12.save", Bytes("paid 30, open")},
                                      {"/GameData.save", Bytes("wood 0")}};
const std::vector<FileSave> kLater = {{"/GameData.save", Bytes("wood 4")}};

std::vector<uint8_t> TwoRecords() {
    std::vector<uint8_t> j = EncodeJournalRecord(kFrame);
    const std::vector<uint8_t> second = EncodeJournalRecord(kLater);
    j.insert(j.end(), second.begin(), second.end());
    return j;
}

TEST(JournalTest, OnlyWholeUnchangedRecordsCount) {
    const std::vector<uint8_t> journal = TwoRecords();
    const size_t first = EncodeJournalRecord(kFrame).size();
    // Cut at every length: a record counts only once its last byte is there.
    for (size_t cut = 0; cut <= journal.size(); ++cut) {
        SCOPED_TRACE("cut at " + std::to_string(cut));
        const JournalContent c = DecodeJournal(std::span(journal).first(cut));
        const size_t whole = cut == journal.size() ? 2 : cut >= first ? 1 : 0;
        ASSERT_EQ(c.records.size(), whole);
        EXPECT_EQ(c.tornTail, cut != first && cut != journal.size() && cut != 0);
        if (whole >= 1) {
            EXPECT_EQ(c.records[0], kFrame);
        }
        if (whole == 2) {
            EXPECT_EQ(c.records[1], kLater);
        }
    }
    // A changed byte anywhere in the first record makes it, and so all after it, torn.
    for (size_t at = 0; at < first; ++at) {
        SCOPED_TRACE("byte " + std::to_string(at) + " changed");
        std::vector<uint8_t> damaged = journal;
        damaged[at] ^= 0x40;
        const JournalContent c = DecodeJournal(damaged);
        EXPECT_TRUE(c.records.empty());
        EXPECT_TRUE(c.tornTail);
    }
    // Not a journal at all, or a size far beyond what follows.
    for (const std::vector<uint8_t>& junk :
         {Bytes("not a journal"), std::vector<uint8_t>{'T', 'W', 'J', '1', 1, 0, 0, 0, 0xFF, 0xFF,
                                                       0xFF, 0xFF, 0, 0, 0, 0}}) {
        const JournalContent c = DecodeJournal(junk);
        EXPECT_TRUE(c.records.empty());
        EXPECT_TRUE(c.tornTail);
    }
}

TEST(JournalTest, TheStartAppliesCompleteRecordsAndDropsATornOne) {
    TempFolder data;
    ASSERT_TRUE(DataFolder(data.path()).Write("/Land_12.save", Bytes("paid 20")).ok());
    ASSERT_TRUE(DataFolder(data.path()).Write("/GameData.save", Bytes("wood 10")).ok());
    std::vector<uint8_t> journal = TwoRecords();
    const std::vector<uint8_t> torn = EncodeJournalRecord({{{"/GameData.save", Bytes("x")}}});
    journal.insert(journal.end(), torn.begin(), torn.end() - 3);
    ASSERT_TRUE(WriteFileAtomically(data.path() / ".tw-journal", journal).ok());

    ::testing::internal::CaptureStderr();
    {
        World world(WorldSettings{TestAssetRoot(), data.path(), {}, 1});
        Storage& storage = world.System<Storage>();
        // Before anything reads: both records are in place, the newest bytes last.
        EXPECT_EQ(storage.Load("/GameData.save").bytes, Bytes("wood 4"));
        EXPECT_EQ(storage.Load("/Land_12.save").bytes, Bytes("paid 30, open"));
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("never complete"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(Slurp(data.path() / "GameData.save"), "wood 4");
    EXPECT_EQ(fs::file_size(data.path() / ".tw-journal"), 0u);
    EXPECT_EQ(DataFolder(data.path()).List(),
              (std::vector<std::string>{"/GameData.save", "/Land_12.save"}))
        << "the journal is not a save";
}

TEST(JournalTest, ARecordNamingAFileOutsideTheFolderIsKeptAsideNotApplied) {
    TempFolder data;
    const std::vector<FileSave> hostile = {{"/Land_0.save", Bytes("fine")},
                                           {"/../outside.save", Bytes("escape")}};
    ASSERT_TRUE(WriteFileAtomically(data.path() / ".tw-journal", EncodeJournalRecord(hostile)));
    const tw::Journal::Replay replay = tw::Journal(data.path()).ReplayAtStart();
    EXPECT_NE(replay.message.find("outside.save"), std::string::npos) << replay.message;
    EXPECT_NE(replay.message.find("not applied"), std::string::npos) << replay.message;
    EXPECT_FALSE(fs::exists(data.path() / "Land_0.save"));
    EXPECT_FALSE(fs::exists(data.path().parent_path() / "outside.save"));
    EXPECT_FALSE(fs::exists(data.path() / ".tw-journal"));
    ASSERT_TRUE(fs::exists(data.path() / "rejected"));
    EXPECT_EQ(std::distance(fs::directory_iterator(data.path() / "rejected"), {}), 1);
}

TEST(JournalTest, FilesTheDeviceWillNotTakeAtTheStartStayInTheJournalAndReadAsSaved) {
    TempFolder data;
    fs::create_directories(data.path() / "GameData.save" / "inside");  // a rename cannot land
    ASSERT_TRUE(WriteFileAtomically(data.path() / ".tw-journal", EncodeJournalRecord(kFrame)));
    ::testing::internal::CaptureStderr();
    {
        World world(WorldSettings{TestAssetRoot(), data.path(), {}, 1});
        Storage& storage = world.System<Storage>();
        EXPECT_EQ(storage.Load("/Land_12.save").bytes, Bytes("paid 30, open"));
        EXPECT_EQ(storage.PendingSaves(), 2u) << "committed again with this run's saves";
        EXPECT_GT(fs::file_size(data.path() / ".tw-journal"), 0u) << "nothing of it is lost";
        fs::remove_all(data.path() / "GameData.save");  // the device recovers
        storage.Flush();
        EXPECT_EQ(storage.PendingSaves(), 0u);
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("written again"), std::string::npos) << said;
    EXPECT_EQ(Slurp(data.path() / "GameData.save"), "wood 0");
    EXPECT_EQ(Slurp(data.path() / "Land_12.save"), "paid 30, open");
    EXPECT_EQ(fs::file_size(data.path() / ".tw-journal"), 0u);
}

TEST(JournalTest, BehindARecordNotYetPutInPlaceEvenUnchangedFilesAreRecorded) {
    TempFolder data;
    ASSERT_TRUE(DataFolder(data.path()).Write("/X.save", Bytes("B0")).ok());
    fs::create_directories(data.path() / "Y.save" / "inside");  // its rename fails
    tw::Journal journal(data.path());
    // Y fails before X is put in place, so X is still B0 on disk, B1 in the record.
    EXPECT_FALSE(journal.Commit({{{"/Y.save", Bytes("C1")}, {"/X.save", Bytes("B1")}}}).ok());
    // The game set X back to B0: equal to the disk, but the record above says B1.
    EXPECT_FALSE(journal.Commit({{{"/Y.save", Bytes("C1")}, {"/X.save", Bytes("B0")}}}).ok());
    fs::remove_all(data.path() / "Y.save");
    // Killed here: the next start applies both records in order.
    const tw::Journal::Replay replay = tw::Journal(data.path()).ReplayAtStart();
    EXPECT_EQ(replay.records, 2u);
    EXPECT_EQ(Slurp(data.path() / "X.save"), "B0") << "the newest bytes win";
    EXPECT_EQ(Slurp(data.path() / "Y.save"), "C1");
}

TEST(JournalTest, ADeleteWinsOverTheBytesAFailedCommitKeepsInTheJournal) {
    // A commit fails on Y (a folder is in its place), so the journal keeps its record of X;
    // X is deleted while that is so, the device stays full of trouble until the quit, and
    // recovers before the next start. Whether X reached the disk before Y failed or not, and
    // whether it ever existed before, the start must not bring it back.
    struct Case {
        const char* name;
        bool xFirst;   // X put in place before Y fails
        bool xBefore;  // X on the disk before the commit
    };
    const Case cases[] = {{"X written, then Y fails", true, false},
                          {"Y fails before X", false, false},
                          {"Y fails before X, an older X on disk", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder data;
        if (c.xBefore) {
            ASSERT_TRUE(DataFolder(data.path()).Write("/X.save", Bytes("older")).ok());
        }
        fs::create_directories(data.path() / "Y.save" / "inside");
        ::testing::internal::CaptureStderr();
        {
            World world(WorldSettings{TestAssetRoot(), data.path(), {}, 1});
            Storage& storage = world.System<Storage>();
            for (const char* name :
                 c.xFirst ? std::vector{"/X.save", "/Y.save"} : std::vector{"/Y.save", "/X.save"}) {
                ASSERT_TRUE(storage.Save(name, Bytes("new")).ok());
            }
            storage.Flush();
            ASSERT_EQ(storage.failedWrites(), 1u);
            ASSERT_TRUE(storage.folder().Delete("/X.save").ok());
            EXPECT_FALSE(storage.folder().Exists("/X.save"));
            EXPECT_EQ(storage.Load("/X.save").state, SaveFile::State::Missing);
            EXPECT_EQ(storage.folder().List(), std::vector<std::string>{"/Y.save"});
            storage.Flush();
            EXPECT_TRUE(storage.FlushAndReport()) << "Y is still not saved";
        }
        (void)::testing::internal::GetCapturedStderr();
        fs::remove_all(data.path() / "Y.save");
        {
            World world(WorldSettings{TestAssetRoot(), data.path(), {}, 1});
            EXPECT_EQ(world.System<Storage>().Load("/X.save").state, SaveFile::State::Missing);
        }
        EXPECT_FALSE(fs::exists(data.path() / "X.save")) << "the journal brought it back";
        EXPECT_EQ(Slurp(data.path() / "Y.save"), "new");
    }
}

TEST(JournalTest, ARemovalIsRecordedOnlyWhereItChangesSomething) {
    TempFolder data;
    ASSERT_TRUE(DataFolder(data.path()).Write("/Gone.save", Bytes("x")).ok());
    fs::create_directories(data.path() / "Kept.save");
    tw::Journal journal(data.path());
    const std::vector<FileSave> removals = {
        {"/Gone.save", {}, true}, {"/Never.save", {}, true}, {"/Kept.save", {}, true}};
    const Result<size_t> removed = journal.Commit(removals);
    ASSERT_TRUE(removed.ok()) << removed.error();
    EXPECT_EQ(removed.value(), 1u) << "a missing file and a folder are left alone";
    EXPECT_FALSE(fs::exists(data.path() / "Gone.save"));
    EXPECT_TRUE(fs::is_directory(data.path() / "Kept.save"));
    // A removal reads back from a record as one, between two saves of the same file.
    const std::vector<FileSave> mixed = {{"/A.save", Bytes("1")}, {"/B.save", {}, true}};
    const JournalContent c = DecodeJournal(EncodeJournalRecord(mixed));
    ASSERT_EQ(c.records.size(), 1u);
    EXPECT_EQ(c.records[0], mixed);
    EXPECT_FALSE(c.tornTail);
}

}  // namespace
}  // namespace tw::test
