// The persistent data folder: the per-user folder that holds every save file. Files are
// addressed by name, "/" followed by one plain file name ("/GameData.save", "/Land_0.save"),
// the form the game builds its names in. Names come partly from level data, so every
// operation validates the name and refuses anything that could reach outside the folder.
//
// Writes replace a file atomically and durably: a crash at any point leaves either the old
// file or the new one, never a torn mixture. A file the game rejects is moved aside into
// "rejected/" rather than deleted or overwritten.
//
// Writes may come from the save writer's thread while the main thread reads other files;
// each operation touches only the file it names. No other process is expected to change the
// folder while the game runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Result.h"

namespace tw {

/// Default cap on a file read whole: far above any save, scene or script the game writes,
/// far below what would strain a phone's memory.
inline constexpr size_t kMaxReadBytes = 16u << 20;

/// The longest file name a save may have (in bytes): what Linux file systems hold.
inline constexpr size_t kMaxFileNameBytes = 255;

/// Why a whole-file read failed, for callers that treat a missing file, a file that cannot
/// be what they expect and a passing fault of the device differently.
enum class ReadFailure : uint8_t {
    None,        // the read succeeded
    Missing,     // nothing under that name (or a path through something that is no folder)
    NotRegular,  // a folder, a FIFO, a device or a socket
    TooLarge,    // a regular file over the size cap
    IoError,     // the device or the system refused (EIO, EACCES, EMFILE...): may pass
};

class SaveWriter;

/// True for the names of the storage layer's own files in the folder (".tw-journal", the
/// temporary files of writes): "/.tw-" and more. No save may take one.
inline bool IsStorageName(std::string_view name) {
    return name.starts_with("/.tw-");
}

class DataFolder {
public:
    /// Opens the folder at `root`, creating it and its parents if missing. A folder that
    /// cannot be created makes later operations fail with a message naming it.
    explicit DataFolder(std::filesystem::path root);

    /// $XDG_DATA_HOME/tombwright when that is an absolute path, else
    /// $HOME/.local/share/tombwright (the home folder of the user when HOME is unset).
    static std::filesystem::path DefaultRoot();

    const std::filesystem::path& Root() const { return root_; }

    /// Makes the folder show the saves `writer` has not put on the device yet: Read and
    /// Exists see their bytes (or their removal), List their names, and Delete hands the
    /// removal to the writer, so the folder reads as the game last saved it without waiting
    /// for the disk. Main thread only; `writer` must
    /// outlive the folder's use (Storage pairs the two).
    void ShowPendingSaves(SaveWriter* writer) { pending_ = writer; }

    /// Ok when `name` is "/" followed by one plain file name: not empty, not "." or "..",
    /// without a further "/" or a NUL, and at most kMaxFileNameBytes long (a longer one no
    /// file system holds, so its save could never land). Otherwise an error that says why.
    static Status ValidateName(std::string_view name);

    /// Full path of the file `name`, or the reason the name is refused.
    Result<std::filesystem::path> Path(std::string_view name) const;

    /// True when `name` is valid and something other than a folder exists under it.
    bool Exists(std::string_view name) const;

    /// Replaces the file `name` with `bytes`: writes a temporary file beside it, flushes it
    /// to the device, renames it over the old file and flushes the folder. On failure the
    /// old file is untouched and no temporary file is left behind.
    Status Write(std::string_view name, std::span<const uint8_t> bytes) const;

    /// The whole content of the file `name`, at most `maxBytes` bytes; `why` (when given)
    /// says which kind of failure an error is.
    Result<std::vector<uint8_t>> Read(std::string_view name, size_t maxBytes = kMaxReadBytes,
                                      ReadFailure* why = nullptr) const;

    /// Removes the file `name`. Succeeds when it is gone afterwards, whether or not it was
    /// there; refuses a folder. With a writer shown (ShowPendingSaves), the removal is
    /// committed with the frame's saves, after every save of the file asked for before it;
    /// the folder reads it as gone at once.
    Status Delete(std::string_view name) const;

    /// Names ("/" + file name) of the files directly inside the folder, sorted bytewise;
    /// sub-folders and the storage layer's own files (".tw-...") are not listed. Empty when the
    /// folder cannot be read.
    std::vector<std::string> List() const;

    /// Moves the file `name` into the sub-folder "rejected/" under the name
    /// "<file name>.<UTC time>" (a counter is added if that is taken). Never deletes or
    /// overwrites anything. Refuses a file whose last read failed on the device or its type
    /// (see UnreadableReason): only bytes that were read and rejected are moved aside.
    /// Returns the file's new path.
    Result<std::filesystem::path> MoveAside(std::string_view name) const;

    /// Removes the temporary files that writes interrupted by a crash or a kill left in the
    /// folder: those of processes no longer running, and those under this process's id that
    /// this process has not made (a previous run that had the same id). Returns how many
    /// were removed.
    int RemoveStaleTemporaries() const;

private:
    std::filesystem::path root_;
    SaveWriter* pending_ = nullptr;
};

/// Why the last read of `path` in this process failed without its bytes being seen (an I/O
/// error such as EIO, EMFILE or EACCES, or not a regular file), or nothing when it did not.
/// Such a file may be a good save the device would not give this time: the game leaves it
/// where it is and does not save over it.
std::optional<std::string> UnreadableReason(const std::filesystem::path& path);

/// The steps of a durable replace, in the order they run. A journal commit runs Journal
/// (its record appended and flushed), then Create to Rename for each file it puts in place,
/// then FolderFlush once and Emptied (the journal emptied).
/// A file that a commit removes runs Remove in place of Create to Rename.
enum class WriteStep { Create, Write, Flush, Rename, FolderFlush, Journal, Emptied, Remove };
/// Crash checks: `hook` runs after each step of every WriteFileAtomically (null: none). A
/// test sets it in a child process that it then stops at a chosen step.
void SetWriteStepHook(void (*hook)(WriteStep));
/// Runs the hook for `step`; for the steps of the storage layer outside this file.
void NoteWriteStep(WriteStep step);

/// Replaces the file at `path` atomically and durably, as DataFolder::Write does. The folder
/// it is in must exist.
Status WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);
/// The same without the flush of the folder, for a caller that replaces several files and
/// flushes the folder once (SyncFolder).
Status ReplaceFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);
/// Removes the file at `path` (not flushed: see SyncFolder). Ok when nothing is there, and a
/// folder under that name is left as it is: a removal only ever removes a file.
Status RemoveFile(const std::filesystem::path& path);
/// Makes the renames and removals in folder `dir` survive a power loss.
Status SyncFolder(const std::filesystem::path& dir);
/// True when `path` is a regular file holding exactly `bytes`. Any failure reads as false.
bool HoldsBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);

/// The whole content of the regular file at `path`, refused without reading when it is not a
/// regular file (a folder, a FIFO, a device) or holds more than `maxBytes` bytes. `why`
/// (when given) says which kind of failure an error is.
Result<std::vector<uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                           size_t maxBytes = kMaxReadBytes,
                                           ReadFailure* why = nullptr);

}  // namespace tw
