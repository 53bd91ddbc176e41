// The background save writer: the order files reach the disk in, newer saves replacing
// pending ones, a failed write holding back what was asked after it until the next save,
// flushing, and the hand-off of a frame's saves at its end.
#include "platform/storage/SaveWriter.h"

#include <gtest/gtest.h>
#include <unistd.h>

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

std::vector<uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// A real data folder whose writes are recorded in order; the first write can be held at a
// gate, so a test can line up requests behind it exactly as a slow disk would.
class SaveWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tw-savewriter-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root_ = pattern;
        folder_.emplace(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    SaveWriter::WriteFile Recorder() {
        return [this](std::string_view name, std::span<const uint8_t> bytes) {
            std::unique_lock lock(mutex_);
            gateSeen_ = true;
            seen_.notify_all();
            opened_.wait(lock, [&] { return !gateClosed_; });
            log_.push_back(std::string(name) + "=" + std::string(bytes.begin(), bytes.end()));
            lock.unlock();
            return folder_->Write(name, bytes);
        };
    }
    void CloseGate() { gateClosed_ = true; }
    // Waits until the writer is inside a write (held at the gate).
    void AwaitWriterAtGate() {
        std::unique_lock lock(mutex_);
        seen_.wait(lock, [&] { return gateSeen_; });
    }
    void OpenGate() {
        {
            std::lock_guard lock(mutex_);
            gateClosed_ = false;
        }
        opened_.notify_all();
    }
    std::vector<std::string> Log() {
        std::lock_guard lock(mutex_);
        return log_;
    }
    std::string OnDisk(std::string_view name) {
        auto bytes = folder_->Read(name);
        return bytes ? std::string(bytes->begin(), bytes->end()) : "<" + bytes.error() + ">";
    }

    fs::path root_;
    std::optional<DataFolder> folder_;
    std::mutex mutex_;
    std::condition_variable opened_, seen_;
    bool gateClosed_ = false;
    bool gateSeen_ = false;
    std::vector<std::string> log_;
};

TEST_F(SaveWriterTest, FilesReachTheDiskInTheOrderOfTheirNewestRequest) {
    // Each case: the writer is held inside the write of "/Busy" while frames of requests are
    // handed over (one string per frame), then released.
    struct Case {
        const char* name;
        std::vector<std::vector<std::pair<const char*, const char*>>> frames;
        std::vector<std::string> written;  // after Busy=0
    };
    const Case cases[] = {
        {"one frame keeps its request order", {{{"/U", "1"}, {"/G", "1"}}}, {"/U=1", "/G=1"}},
        {"a second save of a file in the same frame replaces the first and goes last",
         {{{"/G", "1"}, {"/U", "1"}, {"/G", "2"}}},
         {"/U=1", "/G=2"}},
        {"a newer save replaces the pending one and goes to the back",
         {{{"/A", "1"}, {"/B", "1"}}, {{"/A", "2"}}},
         {"/B=1", "/A=2"}},
        {"paying frames: the unlockable always lands before the game record",
         {{{"/U", "1"}, {"/G", "1"}}, {{"/U", "2"}, {"/G", "2"}}, {{"/U", "3"}, {"/G", "3"}}},
         {"/U=3", "/G=3"}},
        {"a pending save of the file being written waits behind it",
         {{{"/Busy", "1"}}, {{"/C", "1"}}},
         {"/Busy=1", "/C=1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log_.clear();
        gateSeen_ = false;
        SaveWriter writer(Recorder());
        CloseGate();
        writer.Request("/Busy", Bytes("0"));
        writer.Publish();
        AwaitWriterAtGate();
        for (const auto& frame : c.frames) {
            for (const auto& [name, bytes] : frame) {
                writer.Request(name, Bytes(bytes));
            }
            writer.Publish();
        }
        EXPECT_EQ(writer.Pending(), c.written.size() + 1) << "Busy is still being written";
        OpenGate();
        writer.Flush();
        EXPECT_EQ(writer.Pending(), 0u);
        std::vector<std::string> expected = {"/Busy=0"};
        expected.insert(expected.end(), c.written.begin(), c.written.end());
        EXPECT_EQ(Log(), expected);
        for (const std::string& w : c.written) {
            const size_t eq = w.find('=');
            EXPECT_EQ(OnDisk(w.substr(0, eq)), w.substr(eq + 1));
        }
    }
}

TEST_F(SaveWriterTest, NothingStagedReachesTheWriterBeforeTheFrameHandsItOver) {
    SaveWriter writer(Recorder());
    writer.Request("/GameData.save", Bytes("frame 1"));
    EXPECT_EQ(writer.Pending(), 1u);
    EXPECT_EQ(writer.PendingBytes("/GameData.save"), Bytes("frame 1"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Log().empty()) << "staged saves wait for Publish";
    EXPECT_FALSE(folder_->Exists("/GameData.save"));
    writer.Request("/GameData.save", Bytes("frame 1, later"));
    EXPECT_EQ(writer.Pending(), 1u) << "the later bytes replace the staged ones";
    writer.Flush();
    EXPECT_EQ(Log(), std::vector<std::string>{"/GameData.save=frame 1, later"});
    EXPECT_EQ(writer.written(), 1u);
    EXPECT_EQ(writer.waits(), 1u);
    EXPECT_FALSE(writer.PendingBytes("/GameData.save"));
    writer.Flush();
    EXPECT_EQ(writer.waits(), 1u) << "a flush with nothing to do does not wait";
}

TEST_F(SaveWriterTest, FailedWriteHoldsBackLaterSavesAndIsRetriedWithTheNewestBytes) {
    // A folder where the file should be: its rename fails, as a full or failing disk would.
    fs::create_directories(root_ / "Land_0.save" / "inside");
    SaveWriter writer(Recorder());

    ::testing::internal::CaptureStderr();
    writer.Request("/Land_0.save", Bytes("paid 1"));
    writer.Request("/GameData.save", Bytes("coins -1"));
    writer.Flush();
    const std::string reported = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find("Land_0.save"), std::string::npos) << reported;
    EXPECT_NE(reported.find("tried again at the next save"), std::string::npos) << reported;
    EXPECT_EQ(writer.failures(), 1u);
    // The game record asked for after the failed save must not overtake it.
    EXPECT_FALSE(folder_->Exists("/GameData.save"));
    EXPECT_EQ(writer.Pending(), 2u);

    // The disk recovers; the next save of the failed file brings its newest bytes, which
    // go to the back, after the game record that was waiting.
    fs::remove_all(root_ / "Land_0.save");
    log_.clear();
    writer.Request("/Land_0.save", Bytes("paid 2"));
    writer.Publish();
    writer.Flush();
    EXPECT_EQ(Log(), (std::vector<std::string>{"/GameData.save=coins -1", "/Land_0.save=paid 2"}));
    EXPECT_EQ(OnDisk("/Land_0.save"), "paid 2");
    EXPECT_EQ(writer.Pending(), 0u);
}

TEST_F(SaveWriterTest, AFailedSaveIsRetriedAtAnySaveAndNamedIfStillUnwrittenAtTheEnd) {
    fs::create_directories(root_ / "Grave_3.save" / "inside");
    ::testing::internal::CaptureStderr();
    {
        SaveWriter writer(Recorder());
        writer.Request("/Grave_3.save", Bytes("dug"));
        writer.Flush();
        fs::remove_all(root_ / "Grave_3.save");
        writer.Request("/Other.save", Bytes("x"));  // any save retries the failed one first
        writer.Flush();
        EXPECT_EQ(OnDisk("/Grave_3.save"), "dug");
        EXPECT_EQ(OnDisk("/Other.save"), "x");

        fs::create_directories(root_ / "Other.save.d");
        fs::remove(root_ / "Other.save");
        fs::rename(root_ / "Other.save.d", root_ / "Other.save");
        writer.Request("/Other.save", Bytes("y"));
    }  // the end flushes, fails once more, and says what is lost
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("/Other.save was not saved: cannot replace"), std::string::npos) << err;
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
        writer.Request("/Busy.save", Bytes("1"));  // queued behind the one being written
        writer.Publish();
        writer.Request("/Busy.save", Bytes("2"));  // staged
        std::thread opener([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            OpenGate();
        });
        ::testing::internal::CaptureStderr();
        writer.Cancel("/Busy.save");
        opener.join();
        EXPECT_EQ(writer.Pending(), 0u) << "nothing of it is left, and nothing comes back";
        writer.Flush();
        (void)::testing::internal::GetCapturedStderr();
        EXPECT_EQ(Log(), std::vector<std::string>{"/Busy.save=0"});
        EXPECT_EQ(writer.failures(), failing ? 1u : 0u);
        fs::remove_all(root_ / "Busy.save");
    }
}

TEST_F(SaveWriterTest, TheEndWritesEverythingStillPending) {
    {
        SaveWriter writer(Recorder());
        for (int i = 0; i < 50; ++i) {
            writer.Request(std::string("/File_").append(std::to_string(i % 10)).append(".save"),
                           Bytes(std::string("v").append(std::to_string(i))));
            writer.Publish();
        }
    }
    for (int i = 40; i < 50; ++i) {
        EXPECT_EQ(OnDisk(std::string("/File_").append(std::to_string(i % 10)).append(".save")),
                  std::string("v").append(std::to_string(i)));
    }
    for (const auto& e : fs::directory_iterator(root_)) {
        EXPECT_EQ(e.path().extension(), ".save") << "no temporary file left: " << e.path();
    }
}

}  // namespace
}  // namespace tw
