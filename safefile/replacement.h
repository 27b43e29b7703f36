#pragma once

// Writing a file whole or not at all, so that it stays the user's file.
//
// The bytes go to a new file in the target's folder, which takes the target's place only once
// everything was written and synced, and the folder is synced after the rename: a failed or
// cut-short write leaves the target as it was. The replaced file keeps its permission bits,
// owner and group. A file the process may not write is refused, as opening it for writing would
// be. A file with several hard links, or whose owner or group the new file could not be given,
// is written in place once its new content is safely on disk, so that it stays one file with its
// links and its owner. A target that is not a regular file is never replaced by one.
//
// While a new file exists, the signals that would end the process are held back: one that comes
// is delivered once the new file has taken the target's place or has been removed, so no
// half-written file is left behind (stop and continue signals pass at once).

#include <cstddef>
#include <cstdio>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace safefile {

// Not an errno: the target exists but is no regular file (a pipe, a device, a socket).
inline constexpr int notRegularFile = -1;
// The C library's text for an errno, or "not a regular file".
std::string errorText(int error);

struct Options {
    // Permission bits of a file that does not exist yet, before the umask.
    mode_t newFileMode = 0664;
    // When set, the new file takes its permission bits (and, where the process may give them,
    // its owner and group) from this file, when it exists, instead of from the target: a backup
    // is as private as its original. Where the group cannot be given, the group gets no access.
    std::string modeFrom;
    // Creates missing folders above the target (0700).
    bool createFolders = false;
    // A target that is not a regular file (a pipe, a device) is written into, as cp does, instead
    // of being refused. Such a write is not whole-or-nothing.
    bool writeIntoSpecial = false;
};

class Replacement {
public:
    // Prepares to replace `path`, a host path; a symbolic link is followed, so that the file it
    // points to is the one replaced. error() tells when that failed.
    explicit Replacement(std::string path, const Options& options = {});
    // Removes the new file unless commit() succeeded.
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // 0 while all went well; else the first failure (an errno or notRegularFile).
    int error() const { return error_; }
    // The file that gets replaced (the symbolic link resolved).
    const std::string& target() const { return target_; }

    // Appends bytes to the new content; false once anything failed.
    bool write(const void* data, size_t count);
    // A stdio stream that appends to the new content (null when the replacement failed). Owned
    // by this object.
    FILE* stream();

    // Everything written is on disk, with its mode and owner, and nothing is replaced yet.
    bool prepare();
    // prepare(), then the new content takes the target's place. false, with error() set, when a
    // step failed; the target is then untouched.
    bool commit();

private:
    friend bool commitBoth(Replacement& first, Replacement& second);
    bool fail(int error);
    bool writeInPlace();
    void holdSignals();

    std::string target_, temp_;
    Options options_;
    int error_ = 0;
    int fd_ = -1; // the new file, or the special target written into
    FILE* stream_ = nullptr;
    bool special_ = false; // writing straight into a pipe or a device
    bool existed_ = false; // the target was there
    bool inPlace_ = false; // hard links: the content is written into the target itself
    bool prepared_ = false, committed_ = false;
    mode_t mode_ = 0;
    uid_t uid_ = uid_t(-1);
    gid_t gid_ = gid_t(-1);
    bool ownerFromTarget_ = false; // the owner to give is the target's own
    bool signalsHeld_ = false;
    sigset_t savedMask_;
};

// Replaces both files or neither. Both new files are written and synced first; then `first` is
// replaced, then `second`. When the second replacement fails, the file that `first` replaced is
// put back (it is kept as a hard link, or a copy, until the pair is done). false when anything
// failed: error() of the one that failed says why. A kill -9 between the two replacements still
// leaves each file whole, old or new.
bool commitBoth(Replacement& first, Replacement& second);

// Replaces (or creates) path with content, whole or not at all; 0 or the error.
int replaceFile(const std::string& path, std::string_view content, const Options& options = {});

// Creates the missing folders above path (mode 0700), like mkdir -p; 0 or errno.
int createParentFolders(const std::string& path);

} // namespace safefile
