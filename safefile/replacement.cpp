#include "safefile/replacement.h"

#include "safefile/links.h"
#include "safefile/system_calls_internal.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/xattr.h>
#include <unistd.h>

namespace safefile {

namespace {

void splitPath(const std::string& path, std::string& folder, std::string& base) {
    size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    base = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
    std::string folder, base;
    splitPath(path, folder, base);
    return folder.empty() ? "." : folder;
}

// A name beside `path` that nobody uses: .NAME.PID.RANDOM.SUFFIX in the same folder, NAME cut
// short enough for the folder's name limit. The process id lets a later replacement tell a file
// left by a process that is gone.
std::string siblingName(const std::string& path, const char* suffix) {
    static std::mt19937_64 random{std::random_device{}()};
    std::string folder, base;
    splitPath(path, folder, base);
    char tail[64];
    std::snprintf(tail, sizeof tail, ".%ld.%016llx.%s", long(::getpid()),
                  (unsigned long long)random(), suffix);
    return folder + "." + base.substr(0, 200) + tail;
}

// The process id in a name siblingName made, or 0 for any other name.
pid_t leftoverOwner(const char* name) {
    std::string n = name;
    if (n.size() < 24 || n[0] != '.') return 0;
    size_t end = n.size() - 4;
    if (n.compare(end, 4, ".new") != 0 && n.compare(end, 4, ".old") != 0) return 0;
    size_t randomDot = n.rfind('.', end - 1);
    if (randomDot == std::string::npos || end - randomDot - 1 != 16) return 0;
    for (size_t i = randomDot + 1; i < end; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(n[i]))) return 0;
    size_t pidDot = n.rfind('.', randomDot - 1);
    if (pidDot == std::string::npos || pidDot == 0 || randomDot - pidDot - 1 == 0 ||
        randomDot - pidDot - 1 > 9)
        return 0;
    long pid = 0;
    for (size_t i = pidDot + 1; i < randomDot; ++i) {
        if (n[i] < '0' || n[i] > '9') return 0;
        pid = pid * 10 + (n[i] - '0');
    }
    return pid_t(pid);
}

void syncFolderOf(const std::string& path) {
    // A folder that cannot be synced changes nothing of what was replaced.
    int fd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

mode_t currentUmask() {
    mode_t mask = ::umask(0); // the only way to read it; the writer runs on one thread
    ::umask(mask);
    return mask;
}

// The signals whose default action ends the process and that can be held back; stop and
// continue, and the faults a program raises on itself, are left alone.
sigset_t terminatingSignals() {
    sigset_t set;
    sigfillset(&set);
    for (int sig : {SIGKILL, SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGCHLD, SIGWINCH, SIGURG,
                    SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT})
        sigdelset(&set, sig);
    return set;
}

// The whole content of an open regular file; 0 or errno.
int readAll(int fd, std::string& content) {
    content.clear();
    char buffer[64 * 1024];
    for (off_t offset = 0;;) {
        ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return 0;
        content.append(buffer, size_t(got));
        offset += got;
    }
}

// Makes an open file hold exactly `content`, synced; 0 or errno. The file is only ever written
// over and then cut: at no moment does it hold a byte that is in neither its old content nor
// `content`.
int overwrite(int fd, std::string_view content) {
    for (size_t done = 0; done < content.size();) {
        ssize_t n = sys::pwrite(fd, content.data() + done, content.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        done += size_t(n);
    }
    if (sys::ftruncate(fd, off_t(content.size())) != 0) return errno;
    if (sys::fsync(fd) != 0) return errno;
    return 0;
}

// Writes `content` into the regular file at path, keeping its inode; on failure the old content
// is written back. With `expected`, the file must still be that one. 0 or the error.
int writeIntoFile(const std::string& path, std::string_view content, const Identity* expected) {
    int fd = sys::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT && expected ? changedSinceRead : errno;
    struct stat st;
    std::string old;
    int error = ::fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? notRegularFile : 0;
    if (!error && expected && !(Identity::of(st) == *expected)) error = changedSinceRead;
    if (!error) error = readAll(fd, old);
    // Room first, so that a full disk fails before anything of the file changes. The size stays:
    // growing the file here would show zero bytes past the old text until the write comes.
    if (!error && content.size() > old.size() &&
        ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, off_t(content.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        error = errno;
    if (!error) {
        error = overwrite(fd, content);
        if (error) overwrite(fd, old);
    }
    ::close(fd);
    return error;
}

// Keeps what is at path under a second name until a pair of replacements is done: a hard link
// (of a symbolic link, the link itself), or a copy with the same mode where the file system has
// no hard links. The name, or empty with `error`.
std::string keepBeside(const std::string& path, bool copy, int& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string keep = siblingName(path, "old");
        if (!copy) {
            if (sys::link(path.c_str(), keep.c_str()) == 0) return keep;
            if (errno == EEXIST) continue;
            copy = true; // no hard links here
        }
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            error = errno;
            return {};
        }
        if (S_ISLNK(st.st_mode)) {
            std::vector<char> to(PATH_MAX + 1);
            ssize_t n = ::readlink(path.c_str(), to.data(), to.size() - 1);
            if (n < 0) {
                error = errno;
                return {};
            }
            to[size_t(n)] = '\0';
            if (::symlink(to.data(), keep.c_str()) == 0) return keep;
            if (errno == EEXIST) continue;
            error = errno;
            return {};
        }
        int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (in < 0) {
            error = errno;
            return {};
        }
        std::string content;
        error = ::fstat(in, &st) != 0 ? errno : readAll(in, content);
        ::close(in);
        if (error) return {};
        int out = sys::open(keep.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0 && errno == EEXIST) continue;
        if (out < 0) {
            error = errno;
            return {};
        }
        if (::fchown(out, st.st_uid, st.st_gid) != 0) {
            // Only root gives files away; the copy is the process's own, and private.
        }
        error = overwrite(out, content);
        if (!error && sys::fchmod(out, st.st_mode & 07777) != 0) error = errno;
        ::close(out);
        if (error) {
            ::unlink(keep.c_str());
            return {};
        }
        return keep;
    }
    error = EEXIST;
    return {};
}

} // namespace

std::string errorText(int error) {
    switch (error) {
    case notRegularFile: return "not a regular file";
    case changedSinceRead: return "changed since it was read";
    default: return std::strerror(error);
    }
}

Identity Identity::of(const struct stat& st) {
    Identity id;
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = st.st_size;
    id.modified = st.st_mtim;
    return id;
}

bool Identity::operator==(const Identity& other) const {
    if (exists != other.exists) return false;
    return !exists ||
           (device == other.device && inode == other.inode && size == other.size &&
            modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec);
}

int createParentFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        if (folder.empty() || folder.back() == '/') continue;
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    }
    return 0;
}

void removeLeftovers(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return;
    while (dirent* entry = ::readdir(dir)) {
        pid_t pid = leftoverOwner(entry->d_name);
        // A process id that is in use may belong to a process that has since taken it over:
        // such a file stays, which is the safe mistake.
        if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

Replacement::Replacement(std::string path, const Options& options) : options_(options) {
    if (!findTarget(std::move(path))) return;
    removeLeftovers(folderOf(target_));
    if (!(options_.copyOf ? inspectCopyName() : inspectTarget())) return;
    if (special_) return;
    if (options_.copyOf) takeAttributesOf(*options_.copyOf);
    createNewFile();
}

bool Replacement::findTarget(std::string path) {
    if (path.empty()) return fail(ENOENT);
    if (options_.copyOf) {
        target_ = std::move(path);
    } else {
        FollowedPath followed = followLinks(path);
        if (followed.error) return fail(followed.error);
        target_ = followed.path;
        // A dangling link is not replaced by a file.
        struct stat st;
        if (followed.viaLink && ::lstat(target_.c_str(), &st) != 0) return fail(errno);
    }
    std::string folder, base;
    splitPath(target_, folder, base);
    if (base.empty()) return fail(EISDIR);
    if (options_.createFolders) {
        if (int error = createParentFolders(target_)) return fail(error);
    }
    return true;
}

bool Replacement::inspectTarget() {
    struct stat st;
    if (::stat(target_.c_str(), &st) != 0) {
        if (errno != ENOENT) return fail(errno);
        mode_ = options_.newFileMode & ~currentUmask() & 07777;
        return true;
    }
    existed_ = true;
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (!S_ISREG(st.st_mode)) {
        if (!options_.writeIntoSpecial) return fail(notRegularFile);
        // As cp does: a pipe or a device takes the bytes; it waits for a reader.
        special_ = true;
        fd_ = sys::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY, 0);
        return fd_ >= 0 || fail(errno);
    }
    // Opening for writing tells whether the process may write the file (mode, owner, an
    // immutable flag), as the C library's output streams would.
    int probe =
        sys::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0);
    if (probe < 0) return fail(errno);
    int statError = ::fstat(probe, &st) != 0 ? errno : 0;
    ::close(probe);
    if (statError) return fail(statError);
    if (!S_ISREG(st.st_mode)) return fail(notRegularFile);
    mode_ = st.st_mode & 07777;
    uid_ = st.st_uid;
    gid_ = st.st_gid;
    attributesFromTarget_ = true;
    inPlace_ = st.st_nlink > 1;
    // Attributes that cannot be read cannot be given to a new file: the file is written into.
    if (readExtendedAttributes(target_, attributes_) != 0) inPlace_ = true;
    return true;
}

bool Replacement::inspectCopyName() {
    struct stat st;
    if (::lstat(target_.c_str(), &st) != 0) return errno == ENOENT || fail(errno);
    existed_ = true;
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    if (S_ISLNK(st.st_mode)) return true; // the link is replaced, wherever it points
    if (!S_ISREG(st.st_mode)) return fail(notRegularFile);
    int probe =
        sys::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0);
    if (probe < 0) return fail(errno);
    ::close(probe);
    return true;
}

void Replacement::takeAttributesOf(const std::string& original) {
    struct stat from;
    if (original.empty() || ::stat(original.c_str(), &from) != 0 || !S_ISREG(from.st_mode) ||
        readExtendedAttributes(original, attributes_) != 0) {
        // No original to take from: a new file, or one whose attributes are unknown, gets the
        // mode for new files and no attributes.
        attributes_.clear();
        mode_ = options_.newFileMode & ~currentUmask() & 07777;
        return;
    }
    mode_ = from.st_mode & 07777;
    uid_ = from.st_uid;
    gid_ = from.st_gid;
}

bool Replacement::createNewFile() {
    holdSignals();
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = siblingName(target_, "new");
        // Private while it is written; it gets its mode once it is whole.
        fd_ = sys::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ >= 0) return true;
    temp_.clear();
    return fail(errno);
}

Replacement::~Replacement() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_.empty()) ::unlink(temp_.c_str());
    if (signalsHeld_) ::sigprocmask(SIG_SETMASK, &savedMask_, nullptr);
}

void Replacement::holdSignals() {
    sigset_t set = terminatingSignals();
    signalsHeld_ = ::sigprocmask(SIG_BLOCK, &set, &savedMask_) == 0;
}

bool Replacement::fail(int error) {
    if (error_ == 0) error_ = error;
    return false;
}

bool Replacement::write(const void* data, size_t count) {
    if (error_) return false;
    if (prepared_) return fail(EBADF);
    auto* bytes = static_cast<const char*>(data);
    while (count > 0) {
        ssize_t n = sys::write(fd_, bytes, count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno);
        bytes += n;
        count -= size_t(n);
    }
    return true;
}

bool Replacement::prepare() {
    if (prepared_ || error_) return !error_;
    if (!special_) {
        if (!inPlace_ && !giveAttributes()) return false;
        if (sys::fsync(fd_) != 0) return fail(errno);
    }
    prepared_ = true;
    return true;
}

bool Replacement::giveAttributes() {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return fail(errno);
    // The owner first: a change of owner clears the set-user-ID bits that the mode sets.
    uid_t uid = uid_ == uid_t(-1) || uid_ == st.st_uid ? uid_t(-1) : uid_;
    gid_t gid = gid_ == gid_t(-1) || gid_ == st.st_gid ? gid_t(-1) : gid_;
    bool groupGiven = true;
    if ((uid != uid_t(-1) || gid != gid_t(-1)) && sys::fchown(fd_, uid, gid) != 0) {
        if (attributesFromTarget_) {
            // Only root gives a file away: the file keeps its owner by being written into.
            inPlace_ = true;
            return true;
        }
        groupGiven = gid == gid_t(-1) || sys::fchown(fd_, uid_t(-1), gid) == 0;
    }
    // A new file may have inherited an ACL from its folder's default one; the file it stands
    // for has its own, or none.
    if (::fremovexattr(fd_, accessAclName) != 0 && errno != ENODATA && errno != ENOTSUP) {
        if (attributesFromTarget_) {
            inPlace_ = true;
            return true;
        }
        groupGiven = false;
    }
    // A copy that cannot have its original's group gives a group no access.
    mode_t mode = groupGiven ? mode_ : mode_ & ~mode_t(070);
    if (sys::fchmod(fd_, mode) != 0) return fail(errno);
    for (const ExtendedAttribute& a : attributes_) {
        bool acl = a.name == accessAclName;
        if (acl && !groupGiven) continue; // its group entry would name the wrong group
        if (sys::fsetxattr(fd_, a.name.c_str(), a.value.data(), a.value.size()) == 0) continue;
        if (attributesFromTarget_) {
            inPlace_ = true;
            return true;
        }
        // A copy without its original's ACL: the group bits are the ACL's mask, which may be
        // wider than the group's own entry.
        if (acl && sys::fchmod(fd_, mode & ~mode_t(070)) != 0) return fail(errno);
    }
    return true;
}

bool Replacement::stillExpected() {
    if (!options_.expected) return true;
    struct stat st;
    Identity now;
    if (::lstat(target_.c_str(), &st) == 0) {
        now = Identity::of(st);
        if (!S_ISREG(st.st_mode)) now.inode = 0;
    } else if (errno != ENOENT) {
        return fail(errno);
    }
    return now == *options_.expected || fail(changedSinceRead);
}

bool Replacement::writeInPlace() {
    std::string content;
    if (int error = readAll(fd_, content)) return fail(error);
    const Identity* expected = options_.expected ? &*options_.expected : nullptr;
    if (expected && !expected->exists) return fail(changedSinceRead);
    if (int error = writeIntoFile(target_, content, expected)) return fail(error);
    return true;
}

bool Replacement::commit() {
    if (!prepare()) return false;
    if (committed_) return true;
    if (special_) {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) return fail(errno);
    } else if (inPlace_) {
        if (!writeInPlace()) return false;
    } else {
        if (!stillExpected()) return false;
        if (sys::rename(temp_.c_str(), target_.c_str()) != 0) return fail(errno);
        temp_.clear();
        syncFolderOf(target_);
    }
    committed_ = true;
    return true;
}

bool commitBoth(Replacement& first, Replacement& second) {
    if (!first.prepare() || !second.prepare()) return false;
    std::string keep;
    if (first.existed_ && !first.special_) {
        int error = 0;
        keep = keepBeside(first.target_, first.inPlace_, error);
        if (keep.empty()) return first.fail(error);
    }
    if (!first.commit()) {
        if (!keep.empty()) ::unlink(keep.c_str());
        return false;
    }
    if (!second.commit()) {
        // The earlier file goes back where it was.
        int error = 0;
        if (keep.empty()) {
            if (sys::unlink(first.target_.c_str()) != 0) error = errno;
        } else if (first.inPlace_) {
            int fd = ::open(keep.c_str(), O_RDONLY | O_CLOEXEC);
            std::string old;
            error = fd < 0 ? errno : readAll(fd, old);
            if (!error) error = writeIntoFile(first.target_, old, nullptr);
            if (!error) ::unlink(keep.c_str());
            if (fd >= 0) ::close(fd);
        } else if (sys::rename(keep.c_str(), first.target_.c_str()) != 0) {
            error = errno; // the kept file stays, and goes with the leftovers once this process has
        }
        first.putBackError_ = error;
        syncFolderOf(first.target_);
        return false;
    }
    if (!keep.empty()) ::unlink(keep.c_str());
    syncFolderOf(first.target_);
    return true;
}

int replaceFile(const std::string& path, std::string_view content, const Options& options) {
    Replacement file(path, options);
    file.write(content.data(), content.size());
    file.commit();
    return file.error();
}

} // namespace safefile
