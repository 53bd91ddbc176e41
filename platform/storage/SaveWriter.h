// The save writer: one background thread that puts save files on the device, so the frame
// that asks for a save pays for encoding and a hand-off, never for the disk.
//
// Order. Each file is written with the newest bytes asked for it, in the order of its newest
// request: a newer save of a file replaces its older pending one and goes to the back of the
// queue. Requests are staged and handed to the thread together (Publish, once a frame), so the
// thread never sees half of a frame's saves. Together these mean: if every frame that saves A
// also saves B after it (an unlockable and then the game record on a paying frame), B never
// reaches the disk ahead of the A of its frame, whatever the timing.
//
// Failures. A failed write is reported on stderr and the queue stops behind it, so nothing
// asked for later overtakes it; it is tried again, with the newest bytes of that file, at the
// next Publish that brings a save, and at Flush. What is still unwritten when the writer is
// destroyed is named on stderr.
//
// Every member but the thread's own loop belongs to one thread (the main thread).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/core/Result.h"

namespace tw {

class SaveWriter {
public:
    /// Writes one whole file atomically and durably; called on the writer's thread only.
    using WriteFile = std::function<Status(std::string_view name, std::span<const uint8_t>)>;

    /// Starts the thread. `label` begins every line the writer prints ("tombwright").
    explicit SaveWriter(WriteFile write, std::string label = "tombwright");
    /// Flushes, then stops the thread; saves that still fail are named on stderr.
    ~SaveWriter();
    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    /// Stages `bytes` as the next content of file `name`; an earlier staged save of the same
    /// file is dropped. Takes no lock and never waits.
    void Request(std::string_view name, std::vector<uint8_t> bytes);
    /// Hands every staged save to the thread, in request order. Waits for nothing but the
    /// queue's lock, which the thread holds only to take or return one entry.
    void Publish();
    /// Publishes, then returns once every save asked for so far is on the device or has just
    /// failed again. Waits for the disk: for quitting, scene loads and tests.
    void Flush();

    /// Saves asked for and not yet on the device: staged, queued, being written, or waiting
    /// for a retry after a failure.
    size_t Pending() const;
    /// The newest bytes asked for file `name` that may not be on the device yet, if any.
    std::optional<std::vector<uint8_t>> PendingBytes(std::string_view name) const;
    /// Names of the files with a save not yet on the device, unsorted.
    std::vector<std::string> PendingNames() const;
    /// Drops every pending save of `name`; returns once no write of it is under way, so a
    /// delete after it is final.
    void Cancel(std::string_view name);
    /// Writes that succeeded, and writes that failed, since the start.
    uint64_t written() const;
    uint64_t failures() const;
    /// Calls of Flush that found work still to do, and so waited for the disk.
    uint64_t waits() const { return waits_; }

private:
    struct Entry {
        std::string name;
        std::vector<uint8_t> bytes;
        std::string error;  // why its last write failed, if it did
    };

    void Run();
    // Writes the queue's front entry; caller holds mutex_ through `lock`, released meanwhile.
    void WriteFront(std::unique_lock<std::mutex>& lock);
    // Caller holds mutex_.
    bool IdleLocked() const { return queue_.empty() && !inFlight_; }

    const WriteFile write_;
    const std::string label_;

    std::vector<Entry> staged_;  // main thread only

    mutable std::mutex mutex_;
    std::condition_variable wake_;  // the thread: work arrived, a retry or a stop was asked
    std::condition_variable done_;  // Flush: a write finished or failed
    std::deque<Entry> queue_;       // at most one entry per file
    std::optional<Entry> inFlight_;
    bool inFlightCancelled_ = false;  // a failure of it must not bring it back
    bool stalled_ = false;            // the front entry failed; wait for the next save or a Flush
    bool stop_ = false;
    uint64_t written_ = 0;
    uint64_t failures_ = 0;
    uint64_t waits_ = 0;  // main thread only

    std::thread thread_;  // last: starts once everything above exists
};

}  // namespace tw
