// One game per data folder: an advisory lock (flock) on the folder itself, held for as long
// as the object lives, so a second game started on the same folder is refused before it
// reads or writes anything there. The lock needs no file of its own and goes with the process
// however it ends. Tools that only read save files take no lock.
#pragma once

#include <filesystem>

#include "platform/core/Result.h"

namespace tw {

class FolderLock {
public:
    /// Locks the folder `root`, creating it (and its parents) when missing. An error names
    /// the folder: in use by another game, or why it cannot be opened.
    static Result<FolderLock> Acquire(const std::filesystem::path& root);

    FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    /// Releases the lock.
    ~FolderLock();

private:
    explicit FolderLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace tw
