#pragma once

// An exclusive flock on a folder, for as long as the object lives: two processes that check a
// file and then replace it, each under this lock on the file's folder, never do both at once.
// Programs that take no lock are not held back; the check itself has to catch those.

#include <string>

namespace safefile {

class FolderLock {
public:
    // Waits a few seconds at most for another holder, then gives up with EWOULDBLOCK.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // 0 while the lock is held; else why not (an errno).
    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

} // namespace safefile
