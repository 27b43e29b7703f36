#include "safefile/folder_lock.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace safefile {

namespace {
// A save holds the lock for the time it takes to write and sync two small files; one that holds
// it longer is stuck (stopped, say), and the user hears about it rather than waiting for ever.
constexpr int waitMilliseconds = 5000;
constexpr int pollMilliseconds = 10;
} // namespace

FolderLock::FolderLock(const std::string& folder) {
    fd_ = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    for (int waited = 0;; waited += pollMilliseconds) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || waited >= waitMilliseconds) break;
        timespec pause{0, pollMilliseconds * 1000000L};
        ::nanosleep(&pause, nullptr);
    }
    error_ = errno;
    ::close(fd_);
    fd_ = -1;
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_); // closing lets the lock go
}

} // namespace safefile
