/*
 * Keeps save files in one flat folder, replacing them whole and setting rejected ones aside.
 * Lookups check the name, then ask the pending writer, if there is one, before the disk, so queued
 * saves and removals already show. The free functions do the disk work: ReplaceFile fills a
 * temporary file and renames it over the target, and SyncFolder makes the rename last. File reads
 * go through ReadWholeFile, which records device failures in a locked map that MoveAside consults
 * before it touches a file.
 */
#include "platform/storage/DataFolder.h"

#include "platform/storage/SaveWriter.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <system_error>

namespace tw {
namespace fs = std::filesystem;

namespace {

// Makes a name fit for a one-line message: a newline becomes the four characters \x0a. The cast
// keeps UTF-8 bytes from 0x80 up out of the control range where char is signed, so they pass
// unchanged.
std::string Quoted(std::string_view s) {
    std::string out = "'";
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "'";
}

// The error number comes in as a value because building the text may itself change errno.
Error Errno(std::string_view action, const fs::path& path, int error) {
    return Error{std::string(action) + " " + path.string() + ": " + std::strerror(error)};
}

// Closes on every path out of a function; the explicit Close reports the error a write-back
// can surface only at close.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }
    // Gives up the descriptor even when close fails, because closing the same number again could
    // hit a file another thread has opened since.
    int Close() {
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc;
    }

private:
    int fd_;
};

// A single write may take fewer bytes than asked, so the loop goes on from what was accepted, and
// an interrupted call is repeated. The path serves messages only: it is the target's, while fd
// belongs to the temporary file.
Status WriteAll(int fd, std::span<const uint8_t> bytes, const fs::path& path) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Errno("cannot write", path, errno);
        }
        done += static_cast<size_t>(n);
    }
    return Status::Ok();
}

// Keeps temporary names apart between threads of this process, and tells RemoveStaleTemporaries
// which of its own names this run has already given out.
std::atomic<uint64_t> gTempCounter{0};

// Paths whose last read in this process failed on the device or the file's type rather than
// its content, with that failure's message. Every reader of a save passes through
// ReadWholeFile, so this is where the rule "only rejected bytes move aside" can hold for all
// of them.
std::mutex gUnreadableMutex;
std::map<std::string, std::string> gUnreadable;

// Keeps the latest outcome for each path: an I/O failure or a wrong file type sets the entry,
// while success, a missing file or one over the size cap clears it.
void NoteRead(const fs::path& path, ReadFailure failure, const std::string& message) {
    const bool unreadable = failure == ReadFailure::IoError || failure == ReadFailure::NotRegular;
    std::lock_guard lock(gUnreadableMutex);
    if (unreadable) {
        gUnreadable[path.string()] = message;
    } else if (!gUnreadable.empty()) {
        gUnreadable.erase(path.string());
    }
}

// "20250102T030405.678Z": sorts in time order and is a valid file name everywhere.
std::string UtcStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d%02d%02d.%03dZ", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(millis));
    return buf;
}

// Moves `from` to `to` only if `to` does not exist; errno EEXIST when it does.
int MoveNoReplace(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
    // EINVAL and ENOSYS mean that the flag or the call is not supported, and only they fall
    // through to the other ways below; EEXIST and real failures return at once.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return -1;
    }
#endif
#ifdef __EMSCRIPTEN__
    // The page's file system has neither the flag nor hard links; it is one thread's alone,
    // so nothing can create `to` between the look and the move.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::rename(from.c_str(), to.c_str());
#endif
    // File systems without the flag: a hard link fails rather than replace, too.
    if (::link(from.c_str(), to.c_str()) != 0) {
        return -1;
    }
    // Both names now refer to the same file. If the old one cannot go, the new one is taken back
    // so the save does not stay under two names, and errno is restored for the caller because that
    // second unlink may change it.
    if (::unlink(from.c_str()) != 0) {
        const int error = errno;
        ::unlink(to.c_str());
        errno = error;
        return -1;
    }
    return 0;
}

}  // namespace

DataFolder::DataFolder(fs::path root) : root_(std::move(root)) {
    std::error_code ec;
    fs::create_directories(root_, ec);
}

// Tries an absolute XDG_DATA_HOME, then HOME, then the user database; a relative or empty
// XDG_DATA_HOME is passed over. With XDG_DATA_HOME set to /data the folder lies directly under
// /data, and with only a home of /home/u it lies under /home/u/.local/share. If no home is found,
// a folder relative to the working directory serves.
fs::path DataFolder::DefaultRoot() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return fs::path(xdg) / "tombwright";
    }
    fs::path home;
    if (const char* env = std::getenv("HOME"); env && *env) {
        home = env;
    } else {
        struct passwd pw;
        struct passwd* found = nullptr;
        char buf[4096];
        if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_dir) {
            home = found->pw_dir;
        }
    }
    if (home.empty()) {
        return fs::path("tombwright-data");
    }
    return home / ".local" / "share" / "tombwright";
}

// Accepts one leading slash and one path component, such as /slot1, which keeps the joined path
// directly under the root: /a/b, /.. and a bare / are refused. A NUL is refused because system
// calls would end the name there and reach another file.
Status DataFolder::ValidateName(std::string_view name) {
    if (name.empty()) {
        return Error{"save file name is empty"};
    }
    if (name.find('\0') != std::string_view::npos) {
        return Error{"save file name " + Quoted(name) + " contains a NUL byte"};
    }
    if (name.front() != '/') {
        return Error{"save file name " + Quoted(name) + " does not begin with '/'"};
    }
    const std::string_view file = name.substr(1);
    if (file.empty()) {
        return Error{"save file name '/' has no file name after the '/'"};
    }
    if (file.find('/') != std::string_view::npos) {
        return Error{"save file name " + Quoted(name) + " has more than one path component"};
    }
    if (file == "." || file == "..") {
        return Error{"save file name " + Quoted(name) + " names a folder, not a file"};
    }
    if (file.size() > kMaxFileNameBytes) {
        return Error{"save file name " + Quoted(name.substr(0, 40)) + "... is " +
                     std::to_string(file.size()) + " bytes long, more than the " +
                     std::to_string(kMaxFileNameBytes) + " a file name can hold"};
    }
    return Status::Ok();
}

Result<fs::path> DataFolder::Path(std::string_view name) const {
    if (Status valid = ValidateName(name); !valid) {
        return Error{valid.error()};
    }
    // The slash has to go first: joining an absolute path would replace the root instead of
    // extending it.
    return root_ / fs::path(name.substr(1));
}

// A queued save or removal decides before the disk is asked, since the disk still shows the state
// before the commit. An invalid name counts as absent. A symbolic link counts as present even if
// its target is gone, because lstat does not follow it.
bool DataFolder::Exists(std::string_view name) const {
    auto path = Path(name);
    if (path && pending_) {
        if (auto pending = pending_->PendingSave(name)) {
            return !pending->removed;
        }
    }
    struct stat st;
    return path && ::lstat(path->c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

Status DataFolder::Write(std::string_view name, std::span<const uint8_t> bytes) const {
    auto path = Path(name);
    if (!path) {
        return Error{path.error()};
    }
    return WriteFileAtomically(*path, bytes);
}

// Returns queued bytes when the writer holds some, so the game reads back its last save before
// that reaches the disk. A queued removal and an invalid name both report Missing, like a file
// that is not there.
Result<std::vector<uint8_t>> DataFolder::Read(std::string_view name, size_t maxBytes,
                                              ReadFailure* why) const {
    auto path = Path(name);
    if (!path) {
        if (why) {
            *why = ReadFailure::Missing;
        }
        return Error{path.error()};
    }
    if (pending_) {
        if (auto pending = pending_->PendingSave(name)) {
            if (why) {
                *why = pending->removed ? ReadFailure::Missing : ReadFailure::None;
            }
            if (pending->removed) {
                return Errno("cannot read", *path, ENOENT);
            }
            return std::move(pending->bytes);
        }
    }
    return ReadWholeFile(*path, maxBytes, why);
}

Status DataFolder::Delete(std::string_view name) const {
    auto path = Path(name);
    if (!path) {
        return Error{path.error()};
    }
    struct stat st;
    bool there = true;
    if (::lstat(path->c_str(), &st) != 0) {
        if (errno != ENOENT) {
            return Errno("cannot delete", *path, errno);
        }
        there = false;
    }
    if (there && S_ISDIR(st.st_mode)) {
        return Error{"cannot delete " + path->string() + ": it is a folder"};
    }
    // With a writer, the removal is part of the frame's commit: after every save of the file
    // asked for before it, so neither one of them nor a record of one that the journal keeps
    // from a failed commit brings the file back, not even at the next start.
    if (pending_) {
        // Queued even when nothing is on disk, because a save of this name may still be waiting to
        // be written.
        pending_->Remove(name);
        return Status::Ok();
    }
    if (!there) {
        return Status::Ok();
    }
    // The file may have vanished since lstat, so ENOENT counts as done. The folder flush that
    // follows makes the removal survive a power cut.
    if (::unlink(path->c_str()) != 0 && errno != ENOENT) {
        return Errno("cannot delete", *path, errno);
    }
    return SyncFolder(root_);
}

// Merges the folder with the writer's queue. Sorting puts equal names side by side, so unique
// leaves one entry for a save that is both on disk and queued; names with a queued removal are
// dropped last.
std::vector<std::string> DataFolder::List() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code statError;
        const fs::file_status status = it->symlink_status(statError);
        if (statError || fs::is_directory(status)) {
            continue;
        }
        // The journal and the temporary files of writes are the storage layer's, not saves.
        if (it->path().filename().string().starts_with(".tw-")) {
            continue;
        }
        std::string name = "/";
        name += it->path().filename().string();
        names.push_back(std::move(name));
    }
    if (pending_) {
        for (std::string& name : pending_->PendingNames()) {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (pending_) {
        std::erase_if(names, [this](const std::string& name) {
            auto pending = pending_->PendingSave(name);
            return pending && pending->removed;
        });
    }
    return names;
}

// Moves a save into the rejected folder under a time-stamped name, keeping its bytes, and returns
// the new path. A path whose last read failed on the device stays put, because its content was
// never judged.
Result<fs::path> DataFolder::MoveAside(std::string_view name) const {
    auto path = Path(name);
    if (!path) {
        return Error{path.error()};
    }
    if (pending_ && pending_->PendingSave(name)) {
        pending_->Flush();  // the file to move is the one the game last saved
    }
    if (auto why = UnreadableReason(*path)) {
        return Error{"cannot move aside " + path->string() + ": its bytes were never read (" +
                     *why + "), so it is left where it is"};
    }
    struct stat st;
    if (::lstat(path->c_str(), &st) != 0) {
        return Errno("cannot move aside", *path, errno);
    }
    const fs::path rejected = root_ / "rejected";
    // EEXIST does not say what exists, so the stat after it checks for a folder. It follows links,
    // so a link to a folder will do.
    if (::mkdir(rejected.c_str(), 0755) != 0 && errno != EEXIST) {
        return Errno("cannot create", rejected, errno);
    }
    if (::stat(rejected.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return Error{"cannot move aside " + path->string() + ": " + rejected.string() +
                     " is not a folder"};
    }
    const std::string base = path->filename().string() + "." + UtcStamp();
    // Two moves of one save within a millisecond share a stamp, so a taken name gets a suffix:
    // base, base-1, up to base-999.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const fs::path target =
            rejected / (attempt == 0 ? base : base + "-" + std::to_string(attempt));
        if (MoveNoReplace(*path, target) == 0) {
            // The destination is flushed first, so the new entry is on disk before the removal of
            // the old one is forced out.
            if (Status synced = SyncFolder(rejected); !synced) {
                return Error{synced.error()};
            }
            if (Status synced = SyncFolder(root_); !synced) {
                return Error{synced.error()};
            }
            return target;
        }
        if (errno != EEXIST) {
            return Errno("cannot move aside", *path, errno);
        }
    }
    return Error{"cannot move aside " + path->string() + ": every name for it in " +
                 rejected.string() + " is taken"};
}

// Clears up temporaries left by runs that ended in mid-write. For another process, signal 0 only
// tests whether it exists, and ESRCH alone proves it gone: a live process of another user gives
// EPERM, and its file stays.
int DataFolder::RemoveStaleTemporaries() const {
    int removed = 0;
    std::error_code ec;
    for (fs::directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        long pid = 0;
        unsigned long long counter = 0;
        int used = 0;
        // The %n is not counted in the result of 2 and is stored only if .tmp matched. For
        // .tw-write-4321-7.tmp it gives pid 4321, counter 7 and used 20, the whole length; a name
        // with anything after .tmp is skipped.
        if (std::sscanf(file.c_str(), ".tw-write-%ld-%llu.tmp%n", &pid, &counter, &used) != 2 ||
            static_cast<size_t>(used) != file.size() || pid <= 0) {
            continue;
        }
        // A live process other than this one may be in the middle of that write. This
        // process's own names are a previous run's (a pid used again, as in a container)
        // only when this run has not handed out that counter yet.
        const bool writerGone = pid == ::getpid()
                                    ? counter >= gTempCounter.load()
                                    : ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
        std::error_code statError;
        if (writerGone && fs::is_regular_file(it->symlink_status(statError)) && !statError &&
            ::unlink(it->path().c_str()) == 0) {
            ++removed;
        }
    }
    if (removed > 0) {
        (void)SyncFolder(root_);
    }
    return removed;
}

// A rename or removal is recorded in the folder, not in the file, and can be lost in a power cut
// until the folder itself is flushed. O_DIRECTORY makes anything but a folder fail at the open.
Status SyncFolder(const fs::path& dir) {
    Fd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0) {
        return Errno("cannot open folder", dir, errno);
    }
    if (::fsync(fd.get()) != 0) {
        return Errno("cannot flush folder", dir, errno);
    }
    return Status::Ok();
}

// True only for a regular file with exactly these bytes; any failure counts as no. O_NONBLOCK
// keeps a FIFO from hanging the open.
bool HoldsBytes(const fs::path& path, std::span<const uint8_t> bytes) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st;
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<uint64_t>(st.st_size) != bytes.size()) {
        return false;
    }
    // For 10 expected bytes the buffer holds 11, and filling it proves the file grew after fstat.
    // A file that shrank ends with done below 10 and fails the last comparison.
    std::vector<uint8_t> buf(bytes.size() + 1);
    size_t done = 0;
    for (;;) {
        const ssize_t n = ::read(fd.get(), buf.data() + done, buf.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
        if (done == buf.size()) {
            return false;  // it grew
        }
    }
    return done == bytes.size() && std::equal(bytes.begin(), bytes.end(), buf.begin());
}

namespace {
std::atomic<void (*)(WriteStep)> gWriteStepHook{nullptr};

void Stepped(WriteStep step) {
    if (auto hook = gWriteStepHook.load(std::memory_order_relaxed))
        hook(step);
}
}  // namespace

// Passing null turns the hook off; a set one runs on whichever thread does the writing.
void SetWriteStepHook(void (*hook)(WriteStep)) {
    gWriteStepHook.store(hook);
}

// ReplaceFile makes the contents durable and the folder flush makes the new name durable. If only
// the flush fails, an error comes back although the new contents are already in place.
Status WriteFileAtomically(const fs::path& path, std::span<const uint8_t> bytes) {
    if (Status replaced = ReplaceFile(path, bytes); !replaced) {
        return replaced;
    }
    Status synced = SyncFolder(path.has_parent_path() ? path.parent_path() : fs::path("."));
    Stepped(WriteStep::FolderFlush);
    return synced;
}

void NoteWriteStep(WriteStep step) {
    Stepped(step);
}

// Succeeds when the file is already gone, and leaves a folder alone. The containing folder is not
// flushed here, so a caller that needs the removal to last must call SyncFolder afterwards.
Status RemoveFile(const fs::path& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT ? Status::Ok() : Status(Errno("cannot delete", path, errno));
    }
    if (S_ISDIR(st.st_mode)) {
        return Status::Ok();
    }
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        return Errno("cannot delete", path, errno);
    }
    Stepped(WriteStep::Remove);
    return Status::Ok();
}

// Writes, flushes, closes, then renames, in that order: renaming before the flush could leave the
// target name on an empty or partial file after a power cut. Until the rename the old file is
// untouched, and a failure after the temporary is created removes it. The caller must flush the
// folder for the rename to last.
Status ReplaceFile(const fs::path& path, std::span<const uint8_t> bytes) {
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    // A name of our own beside the target: same file system, so the rename is atomic, and
    // O_EXCL guarantees it is nobody else's file.
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        temp = dir / (".tw-write-" + std::to_string(::getpid()) + "-" +
                      std::to_string(gTempCounter.fetch_add(1)) + ".tmp");
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // A taken name moves on to the next counter value, for at most 101 tries; any other error
        // ends the loop at once.
        if (fd < 0 && (errno != EEXIST || attempt == 100)) {
            return Errno("cannot write", path, errno);
        }
    }
    Fd file(fd);
    Stepped(WriteStep::Create);
    auto abandon = [&](Error error) {
        ::unlink(temp.c_str());
        return Status(std::move(error));
    };
    if (Status written = WriteAll(file.get(), bytes, path); !written) {
        return abandon(Error{written.error()});
    }
    Stepped(WriteStep::Write);
    if (::fsync(file.get()) != 0) {
        return abandon(Errno("cannot flush", path, errno));
    }
    if (file.Close() != 0) {
        return abandon(Errno("cannot write", path, errno));
    }
    Stepped(WriteStep::Flush);
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        return abandon(Errno("cannot replace", path, errno));
    }
    Stepped(WriteStep::Rename);
    return Status::Ok();
}

namespace {

Result<std::vector<uint8_t>> ReadWhole(const fs::path& path, size_t maxBytes,
                                       ReadFailure& failure) {
    // Set first, so the returns after a failed system call need to change it only when the cause
    // is something else.
    failure = ReadFailure::IoError;
    // Non-blocking, so a FIFO or a device put in a file's place cannot hang the open; the
    // type check below refuses it before anything is read.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR) {
            failure = ReadFailure::Missing;
        }
        return Errno("cannot read", path, error);
    }
    struct stat st;
    if (::fstat(fd.get(), &st) != 0) {
        return Errno("cannot read", path, errno);
    }
    if (!S_ISREG(st.st_mode)) {
        failure = ReadFailure::NotRegular;
        return Error{"cannot read " + path.string() + ": not a regular file"};
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        failure = ReadFailure::TooLarge;
        return Error{"cannot read " + path.string() + ": " + std::to_string(st.st_size) +
                     " bytes, more than the " + std::to_string(maxBytes) + " allowed"};
    }
    // One spare byte lets the read that meets end of file land without growing the buffer.
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size) + 1);
    size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            // The file may have grown since fstat; keep reading until end of file or the cap.
            if (bytes.size() > maxBytes) {
                failure = ReadFailure::TooLarge;
                return Error{"cannot read " + path.string() + ": more than the " +
                             std::to_string(maxBytes) + " bytes allowed"};
            }
            // The buffer never grows past maxBytes + 1, and that last byte is what shows a file
            // over the cap. With a cap of 100 and a file that was 10 bytes, it goes from 11 to
            // 101, and filling all 101 fails as TooLarge.
            bytes.resize(std::min(bytes.size() + 4096, maxBytes + 1));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Errno("cannot read", path, errno);
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (done > maxBytes) {
        failure = ReadFailure::TooLarge;
        return Error{"cannot read " + path.string() + ": more than the " +
                     std::to_string(maxBytes) + " bytes allowed"};
    }
    bytes.resize(done);
    failure = ReadFailure::None;
    return bytes;
}

}  // namespace

// Records the outcome of each read, good or bad, before returning it, so a later successful read
// clears an earlier failure and lets MoveAside act on the path again.
Result<std::vector<uint8_t>> ReadWholeFile(const fs::path& path, size_t maxBytes,
                                           ReadFailure* why) {
    ReadFailure failure = ReadFailure::None;
    auto bytes = ReadWhole(path, maxBytes, failure);
    NoteRead(path, failure, bytes.error());
    if (why) {
        *why = failure;
    }
    return bytes;
}

// Returns a copy made under the lock, since another thread's read may change or erase the entry
// right after.
std::optional<std::string> UnreadableReason(const fs::path& path) {
    std::lock_guard lock(gUnreadableMutex);
    auto it = gUnreadable.find(path.string());
    if (it == gUnreadable.end()) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace tw
