// The data folder's write-ahead journal ("/.tw-journal"): how a set of saves, a whole frame
// or several, reaches the device at once. A commit appends one checksummed record that holds
// every file of the set, flushes it, puts each file in place (a temporary file renamed over
// the old one), flushes the folder and empties the journal. A kill or a power loss at any
// point leaves either the files of the last commit with a torn record behind them, or a
// complete record, which the next start applies again before any file is read. Either way
// the folder holds the files of whole commits, never part of one.
//
// A record: "TWJ1", the number of files (u32), the bytes that follow up to the checksum
// (u32); per file its name's length (u16), the name, its size (u32) and its bytes, or for a
// file the commit removes the size 0xFFFFFFFF and no bytes; then the CRC-32 of everything
// before it. Numbers are little-endian. Records follow each other until the journal is
// emptied; normally it holds none or one.
//
// A file whose bytes equal those on the device is left alone: it is neither in the record
// nor renamed; nor is a removal of a file that is not there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"

namespace tw {

/// One file of a commit: its name in the data folder ("/GameData.save") and its new bytes,
/// or, when `removed`, the file's removal (the bytes are empty then).
struct FileSave {
    std::string name;
    std::vector<uint8_t> bytes;
    bool removed = false;
    bool operator==(const FileSave&) const = default;
};

/// Cap on the journal read at start-up: a record holds at most one copy of each save.
inline constexpr size_t kMaxJournalBytes = 64u << 20;

/// The record of `files`, as a commit appends it.
std::vector<uint8_t> EncodeJournalRecord(std::span<const FileSave> files);

/// What a journal's bytes hold: its complete records in order, and whether a torn or damaged
/// tail follows them (a write that a kill cut short).
struct JournalContent {
    std::vector<std::vector<FileSave>> records;
    size_t completeBytes = 0;  // bytes the complete records take
    bool tornTail = false;
};
JournalContent DecodeJournal(std::span<const uint8_t> bytes);

class Journal {
public:
    static constexpr std::string_view kName = "/.tw-journal";

    /// The journal of the data folder `root`. Opens nothing until the first commit or replay.
    explicit Journal(std::filesystem::path root);
    ~Journal();
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    /// Puts `files` (valid, distinct names) in place as one commit, removing those marked
    /// removed; returns how many were written or removed (those whose bytes differ from the
    /// device's, and removals of files that are there). On failure the files may be
    /// partly in place, but the journal keeps the record, so the next commit (which holds
    /// them again) or the next start completes them. One caller at a time.
    Result<size_t> Commit(std::span<const FileSave> files);

    /// What the start-up replay did.
    struct Replay {
        size_t records = 0;          // complete records applied
        size_t written = 0;          // files they put in place or removed (the others were)
        bool droppedTorn = false;    // a torn record was dropped
        std::vector<FileSave> left;  // files that could not be put in place: still to commit
        std::string message;         // one line for stderr, when there is something to say
    };
    /// Applies every complete record again and drops a torn one; then the journal is empty.
    /// When a file cannot be put in place, the journal is kept and the files of the records
    /// are returned in `left`, for the game to show and commit again. A journal that holds
    /// a name outside the folder (or one no file system holds) is moved into "rejected/"
    /// unapplied.
    Replay ReplayAtStart();

    const std::filesystem::path& path() const { return path_; }

private:
    Status Open();
    Status Append(std::span<const uint8_t> record);
    void Empty();

    std::filesystem::path root_;
    std::filesystem::path path_;
    int fd_ = -1;
    uint64_t size_ = 0;  // bytes of records not yet emptied
};

}  // namespace tw
