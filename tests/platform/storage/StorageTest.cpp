// The world's storage service: saves handed to the writer at the end of their frame with no
// frame waiting, loads that see saves not yet on disk and tell a missing, a rejected and an
// unreadable file apart, and the clean-up of interrupted saves at start-up.
#include "platform/storage/Storage.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "support/Files.h"
#include "support/SceneFixture.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

class FrameHook : public Component {
public:
    std::function<void(World&)> onUpdate;
    void Update() override {
        if (onUpdate)
            onUpdate(world());
    }
};

class StorageTest : public SceneFixture {
protected:
    Storage& storage() { return world.System<Storage>(); }
    fs::path File(const char* name) const { return data.path() / name; }
};

TEST_F(StorageTest, FrameSavesReachTheDiskAfterTheFrameWithoutTheFrameWaiting) {
    Storage& s = storage();
    auto& hook = world.CreateObject("Saver").AddComponent<FrameHook>();
    std::string last;
    hook.onUpdate = [&s, &last](World& w) {
        // Two saves of the game record a frame, as a ledger change and its marker make.
        const std::string frame = std::to_string(w.frameCount());
        ASSERT_TRUE(s.Save("/GameData.save", Bytes("frame " + frame)).ok());
        last = "frame " + frame + ", again";
        ASSERT_TRUE(s.Save("/GameData.save", Bytes(last)).ok());
    };
    Frames(30);
    EXPECT_EQ(s.requested(), 60u);
    EXPECT_EQ(s.frameWaits(), 0u);
    EXPECT_LE(s.PendingSaves(), 2u) << "one file: at most one written and one queued";

    // What a load sees is the newest save, on disk or not.
    hook.onUpdate = nullptr;
    SaveFile loaded = s.Load("/GameData.save");
    EXPECT_EQ(loaded.state, SaveFile::State::Read);
    EXPECT_EQ(loaded.bytes, Bytes(last));

    s.Flush();
    EXPECT_EQ(s.PendingSaves(), 0u);
    EXPECT_EQ(Slurp(File("GameData.save")), last);
    EXPECT_GE(s.written(), 1u);
    EXPECT_LE(s.written(), 30u) << "saves of one frame are one write";

    // The folder shows a save not yet on disk, without the frame waiting for it.
    hook.onUpdate = [&s](World&) {
        ASSERT_TRUE(s.Save("/Land_0.save", Bytes("x")).ok());
        EXPECT_TRUE(s.folder().Exists("/Land_0.save"));
        EXPECT_EQ(s.folder().Read("/Land_0.save").value(), Bytes("x"));
        EXPECT_EQ(s.folder().List(), (std::vector<std::string>{"/GameData.save", "/Land_0.save"}));
    };
    Frames(1);
    EXPECT_EQ(s.frameWaits(), 0u);
    // A frame that flushes does wait, and is counted.
    hook.onUpdate = [&s](World&) {
        ASSERT_TRUE(s.Save("/Land_1.save", Bytes("y")).ok());
        s.Flush();
    };
    Frames(1);
    EXPECT_EQ(s.frameWaits(), 1u);
    EXPECT_EQ(Slurp(File("Land_1.save")), "y");
}

TEST_F(StorageTest, DeletingAFileDropsItsPendingSaves) {
    Storage& s = storage();
    ASSERT_TRUE(s.Save("/Grave_0.save", Bytes("dug")).ok());
    ASSERT_TRUE(s.Save("/Keep.save", Bytes("kept")).ok());
    Frames(1);  // handed to the writer, maybe written, maybe not
    ASSERT_TRUE(s.Save("/Grave_0.save", Bytes("dug deeper")).ok());
    ASSERT_TRUE(s.folder().Delete("/Grave_0.save").ok());
    EXPECT_FALSE(s.folder().Exists("/Grave_0.save"));
    s.Flush();
    EXPECT_FALSE(fs::exists(File("Grave_0.save"))) << "no save brought it back";
    EXPECT_EQ(Slurp(File("Keep.save")), "kept");
    EXPECT_EQ(s.folder().List(), std::vector<std::string>{"/Keep.save"});
}

TEST_F(StorageTest, SavesOutsideAFrameWaitForTheFrameEndOrAFlush) {
    Storage& s = storage();
    ASSERT_TRUE(s.Save("/GameData.save", Bytes("boot")).ok());
    EXPECT_EQ(s.PendingSaves(), 1u);
    EXPECT_FALSE(fs::exists(File("GameData.save")));
    EXPECT_EQ(s.Load("/GameData.save").bytes, Bytes("boot"));
    Frames(1);
    // Handed over at the frame's end: the writer gets to it without anyone waiting.
    for (int i = 0; i < 400 && s.PendingSaves() > 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(s.PendingSaves(), 0u);
    EXPECT_EQ(Slurp(File("GameData.save")), "boot");

    const Status bad = s.Save("/../escape.save", Bytes("x"));
    ASSERT_FALSE(bad.ok());
    EXPECT_NE(bad.error().find("escape.save"), std::string::npos) << bad.error();
    EXPECT_EQ(s.requested(), 1u);
}

TEST_F(StorageTest, TheWorldsEndWritesWhatIsPending) {
    TempFolder other;
    {
        World w(MakeSettings(TestAssetRoot(), other.path()));
        ASSERT_TRUE(w.System<Storage>().Save("/GameData.save", Bytes("last words")).ok());
    }
    EXPECT_EQ(Slurp(other.path() / "GameData.save"), "last words");
}

// Makes the next open fail with EMFILE, as a process out of file descriptors sees it.
class NoFreeDescriptors {
public:
    NoFreeDescriptors() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int next = ::dup(0);
        ::close(next);
        rlimit tight = saved_;
        tight.rlim_cur = static_cast<rlim_t>(next);
        setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~NoFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

TEST_F(StorageTest, LoadTellsMissingReadRejectedAndUnreadableFilesApart) {
    Storage& s = storage();
    const std::string good = "a good save";
    {
        std::ofstream(File("Good.save")) << good;
        std::ofstream(File("Huge.save"));
        fs::resize_file(File("Huge.save"), kMaxSaveBytes + 1);  // sparse: costs no disk
        ASSERT_EQ(::mkfifo(File("Fifo.save").c_str(), 0644), 0);
        fs::create_directory(File("Folder.save"));
        std::ofstream(File("Busy.save")) << good;
    }
    EXPECT_EQ(s.Load("/Missing.save").state, SaveFile::State::Missing);
    const SaveFile read = s.Load("/Good.save");
    EXPECT_EQ(read.state, SaveFile::State::Read);
    EXPECT_EQ(read.bytes, Bytes(good));

    const SaveFile huge = s.Load("/Huge.save");
    EXPECT_EQ(huge.state, SaveFile::State::Rejected);
    EXPECT_NE(huge.error.find("Huge.save"), std::string::npos) << huge.error;
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(s.Reject("/Huge.save", huge.error));
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("rejected"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_FALSE(fs::exists(File("Huge.save")));

    // Unreadable: reported, left exactly where it is, and never saved over.
    struct Case {
        const char* name;
        std::function<SaveFile()> load;
    };
    const Case unreadable[] = {
        {"/Fifo.save", [&] { return s.Load("/Fifo.save"); }},
        {"/Folder.save", [&] { return s.Load("/Folder.save"); }},
        {"/Busy.save",
         [&] {
             NoFreeDescriptors exhausted;
             return s.Load("/Busy.save");
         }},
    };
    for (const Case& c : unreadable) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        const SaveFile f = c.load();
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(f.state, SaveFile::State::Unreadable);
        EXPECT_NE(err.find(std::string(c.name).substr(1)), std::string::npos) << err;
        EXPECT_NE(err.find("will not save it"), std::string::npos) << err;
        EXPECT_TRUE(s.IsKept(c.name));
        EXPECT_TRUE(s.Save(c.name, Bytes("fresh")).ok());
    }
    s.Flush();
    EXPECT_EQ(s.written(), 0u) << "nothing was written over an unreadable file";
    EXPECT_EQ(Slurp(File("Busy.save")), good);
    EXPECT_TRUE(fs::is_fifo(File("Fifo.save")));
    EXPECT_FALSE(fs::exists(data.path() / "rejected" / "Busy.save"));
}

TEST_F(StorageTest, AFileAnOwnerCouldNotReadIsNeitherMovedAsideNorSavedOver) {
    // An owner that reads its file through the folder itself, as several components do:
    // the rule holds for it too.
    Storage& s = storage();
    const std::string good = "a good unlockable record";
    std::ofstream(File("Land_0.save")) << good;
    DataFolder& folder = s.folder();
    std::optional<Result<std::vector<uint8_t>>> read;
    {
        NoFreeDescriptors exhausted;
        read.emplace(folder.Read("/Land_0.save"));
    }
    ASSERT_FALSE(read->ok());
    auto aside = folder.MoveAside("/Land_0.save");
    ASSERT_FALSE(aside.ok());
    EXPECT_NE(aside.error().find("left where it is"), std::string::npos) << aside.error();
    EXPECT_NE(aside.error().find("Land_0.save"), std::string::npos) << aside.error();
    EXPECT_TRUE(s.Save("/Land_0.save", Bytes("starts unpaid")).ok());
    s.Flush();
    EXPECT_EQ(Slurp(File("Land_0.save")), good);

    // Once a read succeeds (the next start, or a retry), it is an ordinary file again.
    ASSERT_TRUE(folder.Read("/Land_0.save").ok());
    EXPECT_TRUE(s.Save("/Land_0.save", Bytes("paid 3")).ok());
    s.Flush();
    EXPECT_EQ(Slurp(File("Land_0.save")), "paid 3");
}

TEST(StorageStartUp, TemporaryFilesOfInterruptedSavesAreRemoved) {
    TempFolder data;
    // A process that has ended: its pid is free (and cannot be reused while we hold none).
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    ::waitpid(child, nullptr, 0);
    const std::string dead = ".tw-write-" + std::to_string(child) + "-3.tmp";
    // Our own id: a name this process has not used yet is a previous run's (ids repeat, as
    // in containers); one it has used may be a write of another world in flight.
    ASSERT_TRUE(DataFolder(data.path()).Write("/Warm.save", Bytes("x")).ok());
    const std::string ownEarlier = ".tw-write-" + std::to_string(::getpid()) + "-99999999999.tmp";
    const std::string ownInFlight = ".tw-write-" + std::to_string(::getpid()) + "-0.tmp";
    const std::string live = ".tw-write-1-7.tmp";  // init is always running
    for (const std::string& name : {dead, ownEarlier, ownInFlight, live, std::string("notes.tmp")})
        std::ofstream(data.path() / name) << "half a save";

    World world(WorldSettings{TestAssetRoot(), data.path(), {}, 1});
    world.System<Storage>();
    EXPECT_FALSE(fs::exists(data.path() / dead));
    EXPECT_FALSE(fs::exists(data.path() / ownEarlier));
    EXPECT_TRUE(fs::exists(data.path() / ownInFlight));
    EXPECT_TRUE(fs::exists(data.path() / live)) << "a running process may still rename it";
    EXPECT_TRUE(fs::exists(data.path() / "notes.tmp")) << "not ours";
}

}  // namespace
}  // namespace tw::test
