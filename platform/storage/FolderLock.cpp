/*
 * Takes an exclusive flock without waiting and hands the locked descriptor to a FolderLock, its
 * one owner through moves until it is closed.
 */
#include "platform/storage/FolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tw {

Result<FolderLock> FolderLock::Acquire(const std::filesystem::path& root) {
    std::error_code ec;
    // `ec` goes unchecked: if the folder is still missing, the open below fails and its errno is
    // reported.
    std::filesystem::create_directories(root, ec);
    // O_CLOEXEC stops an executed child program from inheriting the descriptor and holding the
    // lock after the game ends.
    const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Error{"cannot open data folder " + root.string() + ": " + std::strerror(errno)};
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, as close may change errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Error{"data folder " + root.string() +
                         " is in use by another game; quit that one first, or pass another "
                         "--data-dir"};
        return Error{"cannot lock data folder " + root.string() + ": " + std::strerror(error)};
    }
    return FolderLock(fd);
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = other.fd_;
        // Otherwise the destructor of `other` would close the descriptor now held here.
        other.fd_ = -1;
    }
    return *this;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0)
        ::close(fd_);  // closing the last descriptor releases the lock
}

}  // namespace tw
