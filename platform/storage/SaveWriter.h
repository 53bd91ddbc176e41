// The save writer: puts the frames' saves on the device behind the frame thread, so the frame
// that asks for a save pays for encoding and a hand-off, never for the disk.
//
// Frames. Requests are staged and handed over together at the end of their frame
// (Publish). A commit takes every frame handed over so far, merges them (the newest bytes of
// each file) and commits the set as one (see Journal): the device holds the files as they
// were at the end of one frame, all that frame and the earlier ones asked for and nothing of
// a later one, whatever the order of the saves inside a frame.
//
// The commit step is CommitPending, a plain call: the writer's thread runs it whenever
// frames are waiting; a build without threads runs no thread and calls it between frames.
//
// Failures. A commit that fails keeps its files, and the next commit holds them again (with
// the newest bytes of each), tried at the next Publish that brings a save and at Flush. The
// first failure is printed at once; the rest are counted, one line per file and kind of
// error in the summary (FailureSummary), so a full disk does not print a line per save.
//
// Every member but the thread's own loop belongs to one thread (the main thread).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/core/Result.h"
#include "platform/storage/Journal.h"

namespace tw {

class SaveWriter {
public:
    /// Puts a whole set of files on the device at once; returns how many it wrote. Called by
    /// one commit at a time.
    using CommitFiles = std::function<Result<size_t>(std::span<const FileSave>)>;

    /// `label` begins every line the writer prints ("tombwright"). Without `thread` nothing
    /// is written until the owner calls CommitPending (or Flush).
    explicit SaveWriter(CommitFiles commit, std::string label = "tombwright", bool thread = true);
    /// Flushes, then stops the thread; prints the failure summary if nobody asked for it.
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    /// Stages `bytes` as the next content of file `name` in the current frame; an earlier
    /// staged save of the same file is dropped. Takes no lock and never waits.
    void Request(std::string_view name, std::vector<uint8_t> bytes);
    /// Stages the removal of file `name` in the current frame, in place of any earlier
    /// staged save of it. It reaches the device in the frame's commit, after every save of
    /// the file asked for before it, so none of them (nor a record of one kept in the
    /// journal) can bring the file back.
    void Remove(std::string_view name);
    /// Ends the current frame: hands its staged saves over as one. Waits for nothing but the
    /// lock, which a commit holds only to take the frames or to return.
    void Publish();
    /// Publishes, then returns once every save asked for so far is on the device or has
    /// just failed again. Waits for the disk: for quitting, scene loads and tests.
    void Flush();

    /// Takes every frame handed over (and the files of a commit that failed), merges them
    /// and commits them as one. Returns false when there was nothing to commit or the commit
    /// failed. The thread's step; without a thread the owner calls it between frames.
    bool CommitPending();

    /// Files with a save asked for and not yet on the device: staged, handed over, being
    /// committed, or waiting for a retry after a failure.
    size_t Pending() const;
    /// The newest save (or removal) asked for file `name` that may not be on the device yet,
    /// if any.
    std::optional<FileSave> PendingSave(std::string_view name) const;
    /// Names of the files with a save not yet on the device, unsorted, perhaps repeated.
    std::vector<std::string> PendingNames() const;
    /// Drops every pending save of `name`; returns once no commit of it is under way, so a
    /// delete after it is final.
    void Cancel(std::string_view name);

    /// Files written, commits that succeeded, and commits that failed, since the start.
    uint64_t written() const;
    uint64_t commits() const;
    uint64_t failures() const;
    /// Calls of Flush that found work still to do, and so waited for the disk.
    uint64_t waits() const { return waits_; }

    /// One line per file and kind of failure since the start, with how often it happened,
    /// then one line naming the files still not on the device (if any). Empty when no
    /// commit failed. Marks the summary as given, so the end does not print it again.
    std::vector<std::string> FailureSummary();
    /// Names of the files whose newest save is not on the device, sorted.
    std::vector<std::string> Unsaved() const;

private:
    using Frame = std::vector<FileSave>;

    void Run();
    // Caller holds mutex_.
    bool IdleLocked() const { return frames_.empty() && failed_.empty() && !inFlight_; }
    bool WorkLocked() const { return !frames_.empty() || (!failed_.empty() && !stalled_); }

    const CommitFiles commit_;
    const std::string label_;
    const bool threaded_;

    // Where a name lies in staged_ (a first frame stages thousands of files).
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    void Stage(std::string_view name, std::vector<uint8_t> bytes, bool removed);
    bool Unstage(std::string_view name);  // false: it was not staged

    Frame staged_;  // main thread only
    std::unordered_map<std::string, size_t, NameHash, std::equal_to<>> stagedAt_;

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // the thread: work arrived, a retry or a stop was asked
    std::condition_variable done_;  // Flush and Cancel: a commit finished or failed
    std::deque<Frame> frames_;      // handed over, oldest first
    Frame failed_;                  // files of the last commit that failed
    std::optional<Frame> inFlight_;
    std::set<std::string, std::less<>> cancelledInFlight_;  // not to come back if it fails
    bool committing_ = false;
    bool stalled_ = false;  // the last commit failed; wait for the next save or a Flush
    bool stop_ = false;
    uint64_t written_ = 0;
    uint64_t commits_ = 0;
    uint64_t failures_ = 0;
    std::map<std::string, uint64_t> failureKinds_;  // message -> times
    bool summaryGiven_ = false;                     // main thread only
    uint64_t waits_ = 0;                            // main thread only

    std::thread thread_;  // last: starts once everything above exists
};

}  // namespace tw
