#include "safefile/replacement.h"

#include "safefile/system_calls_internal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace safefile {

namespace {

void splitPath(const std::string& path, std::string& folder, std::string& base) {
    size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name beside `path` that nobody uses: .NAME.RANDOM.SUFFIX in the same folder, NAME cut short
// enough for the folder's name limit.
std::string siblingName(const std::string& path, const char* suffix) {
    static std::mt19937_64 random{std::random_device{}()};
    std::string folder, base;
    splitPath(path, folder, base);
    char tail[32];
    std::snprintf(tail, sizeof tail, ".%016llx.%s", (unsigned long long)random(), suffix);
    return folder + "." + base.substr(0, 200) + tail;
}

void syncFolderOf(const std::string& path) {
    std::string folder, base;
    splitPath(path, folder, base);
    // A folder that cannot be synced changes nothing of what was replaced.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

// Makes an open file hold exactly `content`, synced; 0 or errno.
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
// is written back. 0 or the error.
int writeIntoFile(const std::string& path, std::string_view content) {
    int fd = sys::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return errno;
    struct stat st;
    std::string old;
    int error = ::fstat(fd, &st) != 0 ? errno : !S_ISREG(st.st_mode) ? notRegularFile : 0;
    if (!error) error = readAll(fd, old);
    // Room first, so that a full disk fails before anything of the file changes.
    if (!error && content.size() > old.size() &&
        ::fallocate(fd, 0, 0, off_t(content.size())) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        error = errno;
    if (!error) {
        error = overwrite(fd, content);
        if (error) overwrite(fd, old);
    }
    ::close(fd);
    return error;
}

// Keeps the file at path under a second name until a pair of replacements is done: a hard link,
// or a copy with the same mode where the file system has none. The name, or empty with `error`.
std::string keepBeside(const std::string& path, bool copy, int& error) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string keep = siblingName(path, "old");
        if (!copy) {
            if (sys::link(path.c_str(), keep.c_str()) == 0) return keep;
            if (errno == EEXIST) continue;
            copy = true; // no hard links here
        }
        int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
        if (in < 0) {
            error = errno;
            return {};
        }
        struct stat st;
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
    return error == notRegularFile ? "not a regular file" : std::strerror(error);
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

Replacement::Replacement(std::string path, const Options& options) : options_(options) {
    if (path.empty()) {
        fail(ENOENT);
        return;
    }
    target_ = std::move(path);
    struct stat st;
    if (::lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // The file the link points to is replaced, and the link stays. A dangling link is not
        // replaced by a file.
        char* real = ::realpath(target_.c_str(), nullptr);
        if (!real) {
            fail(errno);
            return;
        }
        target_ = real;
        std::free(real);
    }
    std::string folder, base;
    splitPath(target_, folder, base);
    if (base.empty()) {
        fail(EISDIR);
        return;
    }
    if (options_.createFolders) {
        if (int error = createParentFolders(target_)) {
            fail(error);
            return;
        }
    }

    if (::stat(target_.c_str(), &st) == 0) {
        existed_ = true;
        if (S_ISDIR(st.st_mode)) {
            fail(EISDIR);
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            if (!options_.writeIntoSpecial) {
                fail(notRegularFile);
                return;
            }
            // As cp does: a pipe or a device takes the bytes; it waits for a reader.
            special_ = true;
            fd_ = sys::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY, 0);
            if (fd_ < 0) fail(errno);
            return;
        }
        // Opening for writing tells whether the process may write the file (mode, owner, an
        // immutable flag), as the C library's output streams would.
        int probe = sys::open(target_.c_str(),
                              O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0);
        if (probe < 0) {
            fail(errno);
            return;
        }
        int statError = ::fstat(probe, &st) != 0 ? errno : 0;
        ::close(probe);
        if (statError) {
            fail(statError);
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            fail(notRegularFile);
            return;
        }
        mode_ = st.st_mode & 07777;
        uid_ = st.st_uid;
        gid_ = st.st_gid;
        ownerFromTarget_ = true;
        inPlace_ = st.st_nlink > 1;
    } else if (errno != ENOENT) {
        fail(errno);
        return;
    } else {
        mode_ = options_.newFileMode & ~currentUmask() & 07777;
    }
    if (!options_.modeFrom.empty()) {
        struct stat from;
        if (::stat(options_.modeFrom.c_str(), &from) == 0 && S_ISREG(from.st_mode)) {
            mode_ = from.st_mode & 07777;
            uid_ = from.st_uid;
            gid_ = from.st_gid;
            ownerFromTarget_ = false;
        }
    }

    holdSignals();
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = siblingName(target_, "new");
        // Private while it is written; it gets its mode once it is whole.
        fd_ = sys::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) {
        temp_.clear();
        fail(errno);
    }
}

Replacement::~Replacement() {
    if (stream_) std::fclose(stream_);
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

FILE* Replacement::stream() {
    if (error_) return nullptr;
    if (!stream_) {
        cookie_io_functions_t functions = {};
        functions.write = [](void* cookie, const char* data, size_t count) -> ssize_t {
            auto* self = static_cast<Replacement*>(cookie);
            if (self->write(data, count)) return ssize_t(count);
            errno = self->error_ > 0 ? self->error_ : EIO;
            return -1;
        };
        stream_ = ::fopencookie(this, "wb", functions);
        if (!stream_) fail(errno);
    }
    return stream_;
}

bool Replacement::prepare() {
    if (prepared_ || error_) return !error_;
    if (stream_ && std::fflush(stream_) != 0) fail(errno ? errno : EIO);
    if (error_) return false;
    if (!special_) {
        struct stat st;
        if (::fstat(fd_, &st) != 0) return fail(errno);
        // The owner first: a change of owner clears the set-user-ID bits that the mode sets.
        uid_t uid = uid_ == uid_t(-1) || uid_ == st.st_uid ? uid_t(-1) : uid_;
        gid_t gid = gid_ == gid_t(-1) || gid_ == st.st_gid ? gid_t(-1) : gid_;
        if ((uid != uid_t(-1) || gid != gid_t(-1)) && sys::fchown(fd_, uid, gid) != 0) {
            if (ownerFromTarget_) {
                // Only root gives a file away: the file keeps its owner by being written into.
                inPlace_ = true;
            } else if (gid == gid_t(-1) || sys::fchown(fd_, uid_t(-1), gid) != 0) {
                // A copy that cannot have its original's group gives a group no access.
                if (gid != gid_t(-1)) mode_ &= ~mode_t(070);
            }
        }
        if (!inPlace_ && (st.st_mode & 07777) != mode_ && sys::fchmod(fd_, mode_) != 0)
            return fail(errno);
        if (sys::fsync(fd_) != 0) return fail(errno);
    }
    prepared_ = true;
    return true;
}

bool Replacement::writeInPlace() {
    std::string content;
    if (int error = readAll(fd_, content)) return fail(error);
    if (int error = writeIntoFile(target_, content)) return fail(error);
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
        if (keep.empty()) {
            ::unlink(first.target_.c_str());
        } else if (first.inPlace_) {
            int fd = ::open(keep.c_str(), O_RDONLY | O_CLOEXEC);
            std::string old;
            if (fd >= 0 && readAll(fd, old) == 0 && writeIntoFile(first.target_, old) == 0)
                ::unlink(keep.c_str());
            if (fd >= 0) ::close(fd);
        } else {
            ::rename(keep.c_str(), first.target_.c_str());
        }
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
