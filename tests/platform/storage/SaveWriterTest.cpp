// The save writer: frames handed over at their end and committed whole, frames waiting behind
// a commit merged into one, a failed commit kept and retried with the newest bytes, failures
// summed up per file and kind, flushing, and the commit step run without a thread.
#include "platform/storage/SaveWriter.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include "support/Files.h"

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage/DataFolder.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::Slurp;

// A real data folder and journal whose commits are recorded in order, one string a commit
// ("/A=1 /B=2"); the first commit can be held at a gate, so a test can line up frames behind
// it exactly as a slow disk would.
class SaveWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the unique suffix over the X's in place, so the pattern must be a
        // writable array and not a string literal.
        char pattern[] = "/tmp/tw-savewriter-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        folder_.emplace(root_);
        journal_.emplace(root_);
    }
    // Each writer is a local of its test body, so it has ended before the folder it writes to is
    // removed here.
    void TearDown() override { fs::remove_all(root_); }

    // The function returned here runs on the writer's own thread, or on the caller's when the
    // writer has none. It captures the fixture, so the writer must not outlive the test. It tells
    // the test that a commit has begun, waits for the gate, logs the files and then does the real
    // commit.
    SaveWriter::CommitFiles Recorder() {
        return [this](std::span<const FileSave> files) {
            std::unique_lock lock(mutex_);
            gateSeen_ = true;
            seen_.notify_all();
            // Waiting gives up mutex_, which OpenGate needs to change the flag. With the gate open
            // the condition already holds and the commit goes straight through.
            opened_.wait(lock, [&] { return !gateClosed_; });
            std::string commit;
            for (const FileSave& f : files)
                commit += (commit.empty() ? "" : " ") + f.name + "=" +
                          std::string(f.bytes.begin(), f.bytes.end());
            // Logged before the outcome is known, so a commit that then fails is in the log as
            // well.
            log_.push_back(commit);
            // The disk work runs without the lock, so Log and the gate functions do not have to
            // wait for it.
            lock.unlock();
            return journal_->Commit(files);
        };
    }
    // Called before a writer's first Publish, so that its first commit is the one that stops at
    // the gate.
    void CloseGate() { gateClosed_ = true; }
    // Waits until the writer is inside a commit (held at the gate).
    void AwaitWriterAtGate() {
        std::unique_lock lock(mutex_);
        // gateSeen_ stays true once a commit has arrived, so a test that starts another writer
        // must reset it, or this returns before that writer has reached the gate.
        seen_.wait(lock, [&] { return gateSeen_; });
    }
    void OpenGate() {
        {
            // The flag changes under the mutex, so a writer that has just checked it and is about
            // to sleep cannot miss the notification.
            std::lock_guard lock(mutex_);
            gateClosed_ = false;
        }
        opened_.notify_all();
    }
    std::vector<std::string> Log() {
        // Returns a copy taken under the lock, since the writer's thread may be appending.
        std::lock_guard lock(mutex_);
        return log_;
    }
    std::string OnDisk(std::string_view name) {
        auto bytes = folder_->Read(name);
        // A failed read gives its error text in angle brackets, so a failed comparison shows why
        // the file could not be read.
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<" + bytes.error() + ">";
    }

    fs::path root_;
    // Optional because both need the folder's path, which exists only once SetUp has made it.
    std::optional<DataFolder> folder_;
    std::optional<Journal> journal_;
    std::mutex mutex_;
    // opened_ wakes a writer held at the gate; seen_ wakes a test waiting for a commit to begin.
    std::condition_variable opened_, seen_;
    bool gateClosed_ = false;
    bool gateSeen_ = false;
    std::vector<std::string> log_;
};

TEST_F(SaveWriterTest, FramesWaitingBehindACommitAreCommittedAsOneWithTheNewestBytes) {
    // Each case: the writer is held inside the commit of "/Busy" while frames of requests are
    // handed over (one list per frame), then released.
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<const char*, const char*>>> frames;
        std::string commit;  // the one commit after Busy=0
    };
    // The order in a commit matters too. A file saved twice in one frame moves to the end, so G,
    // U, G gives U then G. A file saved again in a later frame keeps its earlier place, so the
    // third paying frame still commits U before G although it saves G first.
    const Case cases[] = {
        {"one frame", {{{"/U", "1"}, {"/G", "1"}}}, "/U=1 /G=1"},
        {"a second save of a file in the same frame replaces the first",
         {{{"/G", "1"}, {"/U", "1"}, {"/G", "2"}}},
         "/U=1 /G=2"},
        {"a later frame's bytes replace an earlier frame's",
         {{{"/A", "1"}, {"/B", "1"}}, {{"/A", "2"}}},
         "/A=2 /B=1"},
        {"paying frames: the newest unlockable and game record together",
         {{{"/U", "1"}, {"/G", "1"}}, {{"/U", "2"}, {"/G", "2"}}, {{"/G", "3"}, {"/U", "3"}}},
         "/U=3 /G=3"},
        {"a newer save of the file being committed follows in the next commit",
         {{{"/Busy", "1"}}, {{"/C", "1"}}},
         "/Busy=1 /C=1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        gateSeen_ = false;
        // A new writer for each case starts its counters at zero, so two commits below means
        // Busy=0 and one merged commit.
        SaveWriter writer(Recorder());
        CloseGate();
        writer.Request("/Busy", Bytes("0"));
        writer.Publish();
        AwaitWriterAtGate();
        size_t files = 0;
        for (const auto& frame : c.frames) {
            for (const auto& [name, bytes] : frame)
                writer.Request(name, Bytes(bytes));
            writer.Publish();
        }
        // One '=' for each file in the expected commit: "/U=1 /G=1" gives 2.
        for (char ch : c.commit)
            files += ch == '=';
        // Busy adds one while its commit is held: 2 + 1 = 3 for the first case. In the last case
        // "/Busy=1 /C=1" already counts it, and a file both being written and waiting counts once,
        // so the total stays 2.
        EXPECT_EQ(writer.Pending(), files + (c.commit.find("/Busy") == 0 ? 0 : 1))
            << "Busy is still being committed";
        // The gate must open before the flush, which would otherwise wait for a commit that cannot
        // end.
        OpenGate();
        writer.Flush();
        EXPECT_EQ(writer.Pending(), 0u);
        EXPECT_EQ(Log(), (std::vector<std::string>{"/Busy=0", c.commit}));
        EXPECT_EQ(writer.commits(), 2u);
        size_t at = 0;
        // Splits the expected commit at its spaces and checks each file on disk. For "/U=1 /G=1"
        // the words start at 0 and 5; the last one has no space after it, so its end is the
        // string's length and the next start, 10, ends the loop. The bytes in the cases must
        // therefore hold no space.
        while (at < c.commit.size()) {
            size_t space = c.commit.find(' ', at);
            if (space == std::string::npos)
                space = c.commit.size();
            const std::string w = c.commit.substr(at, space - at);
            const size_t eq = w.find('=');
            EXPECT_EQ(OnDisk(w.substr(0, eq)), w.substr(eq + 1));
            at = space + 1;
        }
    }
}

TEST_F(SaveWriterTest, BytesEqualToTheFileOnTheDeviceAreNotWritten) {
    ASSERT_TRUE(folder_->Write("/Land_0.save", Bytes("paid 3")).ok());
    // The time shows a rewrite even if the bytes put there are the same.
    const auto before = fs::last_write_time(root_ / "Land_0.save");
    SaveWriter writer(Recorder());
    writer.Request("/Land_0.save", Bytes("paid 3"));
    writer.Request("/GameData.save", Bytes("coins 4"));
    writer.Flush();
    EXPECT_EQ(writer.written(), 1u) << "only the game record changed";
    EXPECT_EQ(fs::last_write_time(root_ / "Land_0.save"), before);
    writer.Request("/Land_0.save", Bytes("paid 3"));
    writer.Request("/GameData.save", Bytes("coins 4"));
    writer.Flush();
    EXPECT_EQ(writer.written(), 1u);
    // The second round finds both files equal to the disk: it still counts as a commit but adds
    // nothing to written().
    EXPECT_EQ(writer.commits(), 2u);
    EXPECT_EQ(fs::file_size(journal_->path()), 0u) << "nothing to journal, nothing left in it";
}

TEST_F(SaveWriterTest, NothingStagedReachesTheWriterBeforeTheFrameHandsItOver) {
    SaveWriter writer(Recorder());
    writer.Request("/GameData.save", Bytes("frame 1"));
    EXPECT_EQ(writer.Pending(), 1u);
    EXPECT_EQ(writer.PendingSave("/GameData.save")->bytes, Bytes("frame 1"));
    // Time enough for the writer's thread to show itself in the log if it took staged saves.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Log().empty()) << "staged saves wait for Publish";
    EXPECT_FALSE(folder_->Exists("/GameData.save"));
    writer.Request("/GameData.save", Bytes("frame 1, later"));
    EXPECT_EQ(writer.Pending(), 1u) << "the later bytes replace the staged ones";
    writer.Flush();
    EXPECT_EQ(Log(), std::vector<std::string>{"/GameData.save=frame 1, later"});
    EXPECT_EQ(writer.written(), 1u);
    EXPECT_EQ(writer.waits(), 1u);
    // Once committed, a save is no longer pending and has to be read from the disk.
    EXPECT_FALSE(writer.PendingSave("/GameData.save"));
    writer.Flush();
    EXPECT_EQ(writer.waits(), 1u) << "a flush with nothing to do does not wait";

    // A frame of several files, one staged twice and one cancelled: each reads back as its
    // newest bytes while staged, and the twice-staged one goes last.
    for (const char* name : {"/A", "/B", "/C", "/D"})
        writer.Request(name, Bytes("1"));
    // The order goes from A B C D to B C D A here, to C D A when B is cancelled, and to D A C when
    // C is saved again. Lookups by name must still find the right bytes after each shift.
    writer.Request("/A", Bytes("2"));
    writer.Cancel("/B");
    EXPECT_EQ(writer.PendingSave("/A")->bytes, Bytes("2"));
    EXPECT_FALSE(writer.PendingSave("/B"));
    EXPECT_EQ(writer.PendingSave("/C")->bytes, Bytes("1"));
    EXPECT_EQ(writer.PendingSave("/D")->bytes, Bytes("1"));
    writer.Request("/C", Bytes("3"));
    EXPECT_EQ(writer.PendingSave("/D")->bytes, Bytes("1"));
    writer.Flush();
    EXPECT_EQ(Log().back(), "/D=1 /A=2 /C=3");
}

TEST_F(SaveWriterTest, AFailedCommitKeepsItsFilesAndIsRetriedWithTheNewestBytes) {
    // A folder where the file should be: its rename fails, as a full or failing disk would.
    fs::create_directories(root_ / "Land_0.save" / "inside");
    SaveWriter writer(Recorder());

    ::testing::internal::CaptureStderr();
    writer.Request("/Land_0.save", Bytes("paid 1"));
    // Saved after Land_0, so the failure comes before this file's turn to be put in place.
    writer.Request("/GameData.save", Bytes("coins -1"));
    writer.Flush();
    // Every later frame fails the same way: counted, not printed.
    for (int frame = 0; frame < 20; ++frame) {
        // Only the game record is saved again, yet each commit also retries Land_0 and fails on
        // it.
        writer.Request("/GameData.save", Bytes("coins -1"));
        writer.Flush();
    }
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("Land_0.save"), std::string::npos) << reported;
    EXPECT_NE(reported.find("tried again at the next save"), std::string::npos) << reported;
    EXPECT_EQ(std::count(reported.begin(), reported.end(), '\n'), 1) << reported;
    // One failure for the first flush and one for each of the 20 later frames.
    EXPECT_EQ(writer.failures(), 21u);
    EXPECT_EQ(writer.Pending(), 2u);
    EXPECT_EQ(writer.Unsaved(), (std::vector<std::string>{"/GameData.save", "/Land_0.save"}));
    EXPECT_FALSE(folder_->Exists("/GameData.save")) << "not placed after its frame's failure";

    // The disk recovers; the next save brings the newest bytes, in one commit with the
    // files that failed.
    fs::remove_all(root_ / "Land_0.save");
    // Leaves only the commits made after the recovery in the log.
    log_.clear();
    writer.Request("/Land_0.save", Bytes("paid 2"));
    writer.Publish();
    writer.Flush();
    EXPECT_EQ(Log(), std::vector<std::string>{"/Land_0.save=paid 2 /GameData.save=coins -1"});
    EXPECT_EQ(OnDisk("/Land_0.save"), "paid 2");
    EXPECT_EQ(OnDisk("/GameData.save"), "coins -1");
    EXPECT_EQ(writer.Pending(), 0u);
    EXPECT_TRUE(writer.Unsaved().empty());
    // The summary still tells what happened: one line for the file and its kind of error.
    const std::vector<std::string> summary = writer.FailureSummary();
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_NE(summary[0].find("Land_0.save"), std::string::npos) << summary[0];
    EXPECT_NE(summary[0].find("(21 times)"), std::string::npos) << summary[0];
}

TEST_F(SaveWriterTest, SavesStillFailingAtTheEndAreNamedInTheSummary) {
    fs::create_directories(root_ / "Grave_3.save" / "inside");
    ::testing::internal::CaptureStderr();
    {
        SaveWriter writer(Recorder());
        writer.Request("/Grave_3.save", Bytes("dug"));
        writer.Flush();
        fs::remove_all(root_ / "Grave_3.save");
        writer.Request("/Other.save", Bytes("x"));  // any save retries the failed one too
        writer.Flush();
        EXPECT_EQ(OnDisk("/Grave_3.save"), "dug");
        EXPECT_EQ(OnDisk("/Other.save"), "x");

        // Puts an empty folder where the saved file was, so the next rename onto that name fails.
        fs::create_directories(root_ / "Other.save.d");
        fs::remove(root_ / "Other.save");
        fs::rename(root_ / "Other.save.d", root_ / "Other.save");
        // Neither published nor flushed: the writer's destructor has to pick up staged saves as
        // well.
        writer.Request("/Other.save", Bytes("y"));
    }  // the end flushes, fails once more, and says what is lost
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot replace " + (root_ / "Other.save").string()), std::string::npos)
        << err;
    // The name directly follows the colon and ends the line, so Grave_3, saved in the end, is not
    // listed as lost.
    EXPECT_NE(err.find("not saved: /Other.save\n"), std::string::npos) << err;
    // The failure history keeps Grave_3 although its retry succeeded.
    EXPECT_NE(err.find("Grave_3.save: Is a directory (1 time)"), std::string::npos) << err;
}

TEST_F(SaveWriterTest, WithoutAThreadFramesWaitForCommitPending) {
    SaveWriter writer(Recorder(), "tombwright", /*thread=*/false);
    for (int frame = 1; frame <= 3; ++frame) {
        writer.Request("/GameData.save", Bytes("frame " + std::to_string(frame)));
        writer.Request("/Land_" + std::to_string(frame) + ".save", Bytes("open"));
        writer.Publish();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Log().empty()) << "nothing commits by itself";
    // Six requests in three frames, but the game record counts once: 1 + 3 land files = 4.
    EXPECT_EQ(writer.Pending(), 4u);
    EXPECT_TRUE(writer.CommitPending());
    EXPECT_EQ(Log(),
              std::vector<std::string>{"/GameData.save=frame 3 /Land_1.save=open /Land_2.save=open "
                                       "/Land_3.save=open"});
    EXPECT_FALSE(writer.CommitPending()) << "nothing left";
    EXPECT_EQ(writer.Pending(), 0u);
    writer.Request("/GameData.save", Bytes("frame 4"));
    writer.Flush();  // commits on the caller's thread
    EXPECT_EQ(OnDisk("/GameData.save"), "frame 4");
    // The call that found nothing to do is not counted: one commit for the three merged frames and
    // one for the flush.
    EXPECT_EQ(writer.commits(), 2u);
}

TEST_F(SaveWriterTest, CancelDropsPendingSavesAndWaitsOutTheOneBeingWritten) {
    for (const bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "the write under way fails" : "the write under way succeeds");
        log_.clear();
        gateSeen_ = false;
        if (failing)
            fs::create_directories(root_ / "Busy.save" / "inside");
        SaveWriter writer(Recorder());
        CloseGate();
        writer.Request("/Busy.save", Bytes("0"));
        writer.Publish();
        AwaitWriterAtGate();
        writer.Request("/Busy.save", Bytes("1"));  // handed over behind the one being written
        writer.Publish();
        writer.Request("/Busy.save", Bytes("2"));  // staged
        // Cancel waits for the commit held at the gate, so another thread has to open it or the
        // test would hang. The delay gives Cancel time to start waiting first.
        std::thread opener([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            OpenGate();
        });
        ::testing::internal::CaptureStderr();
        writer.Cancel("/Busy.save");
        opener.join();
        // A failed commit normally keeps its files for a retry; a cancelled one must not come back
        // that way.
        EXPECT_EQ(writer.Pending(), 0u) << "nothing of it is left, and nothing comes back";
        // Would commit bytes 1 or 2 if Cancel had left either behind, and the log would show it.
        writer.Flush();
        (void)writer.FailureSummary();
        (void)::testing::internal::GetCapturedStderr();
        EXPECT_EQ(Log(), std::vector<std::string>{"/Busy.save=0"});
        EXPECT_EQ(writer.failures(), failing ? 1u : 0u);
        // The first round leaves a regular file here, which would stop the second from making its
        // folder of the same name.
        fs::remove_all(root_ / "Busy.save");
    }
}

TEST_F(SaveWriterTest, TheEndWritesEverythingStillPending) {
    {
        SaveWriter writer(Recorder());
        for (int i = 0; i < 50; ++i) {
            // Fifty frames over ten files: File_7 gets v7, v17 and so on up to v47. How many
            // commits that takes depends on timing, the final bytes do not.
            writer.Request(std::string("/File_").append(std::to_string(i % 10)).append(".save"),
                           Bytes(std::string("v").append(std::to_string(i))));
            writer.Publish();
        }
    }
    // The last ten frames hold each file's newest bytes, from File_0 with v40 to File_9 with v49.
    for (int i = 40; i < 50; ++i) {
        EXPECT_EQ(OnDisk(std::string("/File_").append(std::to_string(i % 10)).append(".save")),
                  std::string("v").append(std::to_string(i)));
    }
    for (const auto& e : fs::directory_iterator(root_)) {
        if (e.path() == journal_->path())
            EXPECT_EQ(fs::file_size(e.path()), 0u) << "the journal is emptied";
        else
            EXPECT_EQ(e.path().extension(), ".save") << "no temporary file left: " << e.path();
    }
}

}  // namespace
}  // namespace tw
