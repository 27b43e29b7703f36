#pragma once

// Writing a file whole or not at all, so that it stays the user's file.
//
// The bytes go to a new file in the target's folder, which takes the target's place only once
// everything was written and synced, and the folder is synced after the rename: a failed or
// cut-short write leaves the target as it was. The replaced file keeps its permission bits,
// owner, group, ACL and extended attributes. A file the process may not write is refused, as
// opening it for writing would be. A file with several hard links, or whose owner, group or
// attributes the new file could not be given, is written in place once its new content is
// safely on disk, so that it stays one file with its links and its owner: the space is reserved
// first without changing the file's size, so a write cut short leaves no byte of neither text.
// A target that is not a regular file is never replaced by one.
//
// A copy (Options::copyOf) is different: its name is never followed nor written into. It is
// always a new file renamed over the name, a link found there included, and it takes the
// permission bits, owner, group, ACL and extended attributes of the file it is a copy of.
//
// While a new file exists, the signals that would end the process are held back: one that comes
// is delivered once the new file has taken the target's place or has been removed (stop and
// continue signals pass at once). New files carry the process id in their names; one left by a
// process that is gone (killed with SIGKILL) is removed by the next replacement in its folder.

#include <cstddef>
#include <ctime>
#include <optional>
#include <signal.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

#include "safefile/extended_attributes.h"

namespace safefile {

// Not errnos: the target exists but is no regular file (a pipe, a device, a socket); the target
// is not the file it was when it was read (Options::expected).
inline constexpr int notRegularFile = -1;
inline constexpr int changedSinceRead = -2;
// The C library's text for an errno, or the text of one of the two above.
std::string errorText(int error);

// Which file a name led to when it was read, and how it was then: a save can tell that the file
// it replaces is still the one that was read.
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};

    static Identity of(const struct stat& st);
    bool operator==(const Identity& other) const;
};

struct Options {
    // Permission bits of a file that does not exist yet, before the umask.
    mode_t newFileMode = 0664;
    // When set, the target is a copy of this file (a host path, links already followed, which
    // need not exist): see above. Where the copy cannot be given the original's group, or its
    // ACL, the group gets no access: a copy is never wider than its original.
    std::optional<std::string> copyOf;
    // When set, the target must still be this file (or still be missing) at the moment it is
    // replaced; otherwise nothing is replaced and the error is changedSinceRead.
    std::optional<Identity> expected;
    // Creates missing folders above the target (0700).
    bool createFolders = false;
    // A target that is not a regular file (a pipe, a device) is written into, as cp does, instead
    // of being refused. Such a write is not whole-or-nothing.
    bool writeIntoSpecial = false;
};

class Replacement {
public:
    // Prepares to replace `path`, a host path. A symbolic link there is followed as the kernel's
    // protected_symlinks rule allows (see links.h), so that the file it points to is the one
    // replaced; a copy's name is not followed. error() tells when that failed.
    explicit Replacement(std::string path, const Options& options = {});
    // Removes the new file unless commit() succeeded.
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // 0 while all went well; else the first failure (an errno, notRegularFile or
    // changedSinceRead).
    int error() const { return error_; }
    // After commitBoth failed on the second file: why the file that this (the first) had
    // replaced could not be put back; 0 when it was put back or nothing was replaced.
    int putBackError() const { return putBackError_; }
    // The file that gets replaced (links followed; for a copy, the name itself).
    const std::string& target() const { return target_; }

    // Appends bytes to the new content; false once anything failed.
    bool write(const void* data, size_t count);

    // Everything written is on disk, with its mode, owner and attributes, and nothing is
    // replaced yet.
    bool prepare();
    // prepare(), then the new content takes the target's place. false, with error() set, when a
    // step failed; the target is then untouched.
    bool commit();

private:
    friend bool commitBoth(Replacement& first, Replacement& second);
    bool fail(int error);

    // The constructor's steps: which file is replaced; what is there now (kind, whether it may
    // be written, its attributes); for a copy, the original's attributes; the new file.
    bool findTarget(std::string path);
    bool inspectTarget();
    bool inspectCopyName();
    void takeAttributesOf(const std::string& original);
    bool createNewFile();

    // prepare()'s step: owner, mode, ACL and attributes for the new file.
    bool giveAttributes();
    bool stillExpected();
    bool writeInPlace();
    void holdSignals();

    std::string target_, temp_;
    Options options_;
    int error_ = 0;
    int putBackError_ = 0;
    int fd_ = -1;          // the new file, or the special target written into
    bool special_ = false; // writing straight into a pipe or a device
    bool existed_ = false; // the target (for a copy: its name) was there
    bool inPlace_ = false; // hard links: the content is written into the target itself
    bool prepared_ = false, committed_ = false;
    // What the new file is given: from the target itself, or from the original of a copy.
    mode_t mode_ = 0;
    uid_t uid_ = uid_t(-1);
    gid_t gid_ = gid_t(-1);
    std::vector<ExtendedAttribute> attributes_;
    bool attributesFromTarget_ = false;
    bool signalsHeld_ = false;
    sigset_t savedMask_;
};

// Replaces both files or neither. Both new files are written and synced first; then `first` is
// replaced, then `second`. When the second replacement fails, the file that `first` replaced is
// put back (it is kept as a hard link, or a copy, until the pair is done). false when anything
// failed: error() of the one that failed says why, and putBackError() of `first` whether
// putting it back failed too. A kill -9 between the two replacements still leaves each file
// whole, old or new.
bool commitBoth(Replacement& first, Replacement& second);

// Replaces (or creates) path with content, whole or not at all; 0 or the error.
int replaceFile(const std::string& path, std::string_view content, const Options& options = {});

// Creates the missing folders above path (mode 0700), like mkdir -p; 0 or errno.
int createParentFolders(const std::string& path);

// Removes from folder the new files and kept files of replacements whose process is gone.
void removeLeftovers(const std::string& folder);

} // namespace safefile
