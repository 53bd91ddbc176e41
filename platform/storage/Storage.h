// The world's persistent data folder, as a service: every saving component reaches the same
// folder (the one given on the command line, or the per-user default), and every save goes
// through one background writer, so no frame waits for the disk.
//
// A save is encoded by its owner in the frame that asks, so it holds the state of that
// moment; the bytes are handed to the writer at the end of the frame, together with the
// frame's other saves, and the writer commits whole frames through the folder's journal
// (see SaveWriter and Journal): the files on the device always hold the state at the end of
// one frame. Quitting waits for every pending write: the world's end flushes, and so does
// Flush.
//
// At start-up, before any file is read, the journal's complete record is applied again (a
// torn one is dropped), and the temporary files of saves interrupted by a crash or a kill are
// removed. One game per folder is the caller's to ensure (see FolderLock).
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/World.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/Journal.h"
#include "platform/storage/SaveWriter.h"

namespace tw {

/// Cap on a save file read at start-up: far above any record the game writes.
inline constexpr size_t kMaxSaveBytes = 4u << 20;

/// What loading one save file found.
struct SaveFile {
    enum class State : uint8_t {
        Missing,     // no such file: the owner starts from its defaults
        Read,        // `bytes` holds the file (or the newest save of it not yet on disk)
        Rejected,    // it cannot be a save (over the size cap): pass it to Storage::Reject
        Unreadable,  // the device refused; left in place, and saves of it are skipped
    };
    State state = State::Missing;
    std::vector<uint8_t> bytes;
    std::string error;  // Rejected and Unreadable: one line naming the file
};

class Storage : public WorldSystem {
public:
    explicit Storage(World& world);
    /// Waits for every pending save.
    ~Storage() override;

    /// The data folder as the game last saved it: reads, lists and deletes through it see
    /// the saves not yet on the device (and a delete drops them), without waiting for the
    /// disk. Lifetime: the world's.
    DataFolder& folder();

    /// Asks for the file `name` of the data folder to hold `bytes`. The bytes are the state
    /// of the moment of the call; they reach the device in one commit with the frame's other
    /// saves, or not at all if bytes equal to them are there already. Never waits for the
    /// disk. Skipped (and Ok) while
    /// `saving` is false, and for a file whose last read failed on the device (it is kept as
    /// it is; its loader said so). An error names the file and the reason (an invalid name).
    Status Save(std::string_view name, std::vector<uint8_t> bytes);
    /// Returns once every save asked for so far is on the device (or has failed once more).
    void Flush();

    /// The save `name`: its newest bytes if a save of it is still pending, else the file,
    /// read with the size cap and only when it is a regular file. An unreadable file is
    /// reported on stderr, left in place and protected from later saves.
    SaveFile Load(std::string_view name);
    /// Moves the file `name`, whose bytes its owner rejected for `reason`, into "rejected/"
    /// and says so on stderr in one line. When it cannot be moved, it is protected from later
    /// saves instead, so it is never overwritten. Returns true when it was moved.
    bool Reject(std::string_view name, std::string_view reason);
    /// True when saves of `name` are skipped because the file could be neither read nor
    /// moved aside.
    bool IsKept(std::string_view name) const { return kept_.contains(name); }

    /// Saves asked for and not yet on the device.
    size_t PendingSaves() const { return writer_->Pending(); }
    /// Saves asked for since the start (each Save call that was not skipped).
    uint64_t requested() const { return requested_; }
    /// Files written to the device (a save of unchanged bytes writes none), and commits that
    /// failed.
    uint64_t written() const { return writer_->written(); }
    uint64_t failedWrites() const { return writer_->failures(); }
    /// One line per file and kind of failed write, then one naming the files still not
    /// saved; empty when nothing failed. Printed by the world's end unless asked for here.
    std::vector<std::string> FailureSummary();
    /// Files whose newest save is not on the device; after a Flush, the ones that failed.
    std::vector<std::string> Unsaved() const;
    /// For quitting: flushes, prints the failure summary on stderr, and returns true when
    /// saves could not be kept (the game then exits 3).
    bool FlushAndReport();
    /// Times a frame (between its start and its end) waited for the disk: a Flush with saves
    /// pending. The game's own frames keep this at 0.
    uint64_t frameWaits() const { return frameWaits_; }

    void BeginFrame() override { inFrame_ = true; }
    /// Hands the frame's saves to the writer; a build without threads commits them here,
    /// between frames.
    void EndFrame() override;

    /// False in editing tools that set up scenes without playing them: saves are skipped.
    bool saving = true;

private:
    void Wait();

    std::unique_ptr<DataFolder> folder_;
    std::unique_ptr<Journal> journal_;
    std::unique_ptr<SaveWriter> writer_;
    std::set<std::string, std::less<>> kept_;
    uint64_t requested_ = 0;
    uint64_t frameWaits_ = 0;
    bool inFrame_ = false;
};

}  // namespace tw
