/*
 * Gives the installer C library calls that accept DOS drive paths. Each wrapper first runs
 * resolve, which turns the path into a host path or sets errno (EFAULT for null, ENOENT for an
 * unmappable path), and then calls the host function, so errors keep the C library's meaning.
 * tmpnam shares one per-process record with the exit handler: the first call makes a private
 * mkdtemp directory, later calls number files inside it, and at exit only the process that made
 * the directory deletes it. subdirectories lists one folder and sorts it with an ASCII-only,
 * case-blind order.
 */
#include "dos/clib.h"

#include "dos/drives.h"
#include "dos/settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <optional>
#include <unistd.h>

namespace dos {

namespace {

// The one place where a DOS path becomes a host path. On failure it sets errno, so callers can
// return -1 or null right away.
std::optional<std::string> resolve(const char* path) {
    if (!path) {
        errno = EFAULT;
        return std::nullopt;
    }
    std::optional<std::string> host = toHostPath(path);
    if (!host) errno = ENOENT;
    return host;
}

// Only A-Z are folded, so the order does not depend on the locale, and non-ASCII bytes keep their
// value.
char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Example: "beta" sorts before "Beta2" because it is shorter after an equal prefix; "Beta" and
// "beta" fold to the same text and length, so the plain comparison puts "Beta" first ('B' < 'b').
bool lessIgnoringAsciiCase(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        // Comparing as unsigned char puts bytes from 0x80 upward after all ASCII letters.
        unsigned char x = asciiLower(a[i]), y = asciiLower(b[i]);
        if (x != y) return x < y;
    }
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b; // names differing only in case keep a fixed order
}

// path stays empty until tmpnam first needs the directory; owner is the pid that made it; counter
// numbers the names handed out.
struct PrivateTempDirectory {
    std::string path;
    pid_t owner = 0;
    unsigned long counter = 0;
};

PrivateTempDirectory& privateTempDirectory() {
    static PrivateTempDirectory dir;
    return dir;
}

// Only the process that made the directory removes it: a forked child that exits must not
// take its parent's files away.
void removePrivateTempDirectory() {
    PrivateTempDirectory& dir = privateTempDirectory();
    if (dir.path.empty() || dir.owner != ::getpid()) return;
    // Depth first, links not followed: only what lies below the directory goes.
    ::nftw(
        dir.path.c_str(),
        [](const char* path, const struct stat*, int, FTW*) {
            ::remove(path);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

bool makePrivateTempDirectory(const std::string& root) {
    // The check avoids a doubled slash, e.g. "/tmp/" and "/tmp" both give "/tmp/kirnex-XXXXXX".
    std::string pattern = root + (root.ends_with('/') ? "" : "/") + "kirnex-XXXXXX";
    // Leave room for the file names below it inside a tmpnam buffer.
    if (pattern.size() + 24 >= tmpnamBufferSize) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) return false;
    PrivateTempDirectory& dir = privateTempDirectory();
    dir.path = buffer.data();
    dir.owner = ::getpid();
    dir.counter = 0;
    static bool registered = false;
    // Registers the cleanup at most once, even when the directory is made again in a forked child;
    // a failed atexit leaves registered false, so the next call tries again.
    if (!registered) registered = std::atexit(removePrivateTempDirectory) == 0;
    return true;
}

} // namespace

int mkdir(const char* path, mode_t mode) {
    std::optional<std::string> host = resolve(path);
    return host ? ::mkdir(host->c_str(), mode) : -1;
}

bool dirExists(const char* path) {
    std::optional<std::string> host = resolve(path);
    struct stat st;
    return host && ::stat(host->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int stat(const char* path, struct ::stat* st) {
    std::optional<std::string> host = resolve(path);
    return host ? ::stat(host->c_str(), st) : -1;
}

int remove(const char* path) {
    std::optional<std::string> host = resolve(path);
    return host ? std::remove(host->c_str()) : -1;
}

char* getcwd(char* buf, size_t size) {
    if (buf && size == 0) {
        errno = EINVAL;
        return nullptr;
    }
    std::vector<char> hostCwd(256);
    while (!::getcwd(hostCwd.data(), hostCwd.size())) {
        // A host path longer than 1 MiB, or any error other than ERANGE, gives up with getcwd's
        // errno.
        if (errno != ERANGE || hostCwd.size() >= (1u << 20)) return nullptr;
        hostCwd.resize(hostCwd.size() * 2);
    }
    std::string cwd = hostToDosPath(hostCwd.data());
    size_t needed = cwd.size() + 1;
    // A size of 0 means "any size" and is only reachable with a null buf, because a non-null buf
    // with size 0 was rejected above.
    if (size != 0 && size < needed) {
        errno = ERANGE;
        return nullptr;
    }
    if (!buf) {
        // Allocates at least size bytes even when the path needs fewer, as the C library getcwd
        // does.
        buf = static_cast<char*>(std::malloc(std::max(size, needed)));
        if (!buf) {
            errno = ENOMEM;
            return nullptr;
        }
    }
    std::memcpy(buf, cwd.c_str(), needed);
    return buf;
}

std::string currentDirectory() {
    // The malloc'ed buffer is copied into the string and then freed here, so the caller owns
    // nothing.
    char* cwd = getcwd(nullptr, 0);
    if (!cwd) return {};
    std::string result = cwd;
    std::free(cwd);
    return result;
}

FILE* openRead(const char* path) {
    std::optional<std::string> host = resolve(path);
    // The 'e' in the mode is the glibc extension for close-on-exec.
    return host ? std::fopen(host->c_str(), "rbe") : nullptr;
}

FILE* openWrite(const char* path) {
    std::optional<std::string> host = resolve(path);
    if (!host) return nullptr;
    int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0664);
    if (fd < 0) return nullptr;
    FILE* stream = ::fdopen(fd, "wb");
    if (!stream) {
        // close may overwrite errno, so fdopen's reason is saved and put back.
        int saved = errno;
        ::close(fd);
        errno = saved;
    }
    return stream;
}

char* tmpnam(char* buf) {
    static char staticBuffer[tmpnamBufferSize];
    if (!buf) buf = staticBuffer;
    PrivateTempDirectory& dir = privateTempDirectory();
    // A forked child sees the parent's path but a different pid, so it makes a directory of its
    // own rather than writing into one it will not clean up.
    if (dir.path.empty() || dir.owner != ::getpid()) {
        // An unusable TMPDIR (missing, unwritable, too long) falls back to /tmp.
        if (!makePrivateTempDirectory(detail::settings().tempRoot) &&
            !makePrivateTempDirectory("/tmp"))
            return nullptr;
    }
    for (;;) {
        std::string name = dir.path + "/tmp" + std::to_string(++dir.counter);
        struct stat st;
        // lstat also finds dangling symlinks, so a name is skipped when anything at all already
        // sits there; e.g. after "tmp1" was used, the next call returns ".../tmp2".
        if (::lstat(name.c_str(), &st) == 0) continue;
        std::memcpy(buf, name.c_str(), name.size() + 1);
        return buf;
    }
}

bool subdirectories(const char* path, std::vector<std::string>& names) {
    // Cleared first, so every failure path leaves names empty.
    names.clear();
    std::optional<std::string> host = resolve(path);
    if (!host) return false;
    DIR* d = ::opendir(host->c_str());
    if (!d) return false;
    int fd = ::dirfd(d);
    // readdir returns null both at the end and on an error; errno is reset before each call, so a
    // nonzero value afterwards can only be a read error.
    errno = 0;
    while (dirent* entry = ::readdir(d)) {
        // Skips ".", ".." and every name starting with '.'.
        if (entry->d_name[0] != '.') {
            bool isDir = entry->d_type == DT_DIR;
            // Only entries whose type readdir cannot tell, and symlinks, cost a stat.
            if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
                struct stat st;
                // fstatat without AT_SYMLINK_NOFOLLOW follows links, so a link to a directory
                // counts and a dangling link does not.
                isDir = ::fstatat(fd, entry->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
            }
            if (isDir) names.emplace_back(entry->d_name);
        }
        // Clears errno again, because a failed fstatat sets it and would otherwise look like a
        // readdir error.
        errno = 0;
    }
    int readError = errno;
    ::closedir(d);
    if (readError != 0) {
        names.clear();
        errno = readError;
        return false;
    }
    std::sort(names.begin(), names.end(), lessIgnoringAsciiCase);
    return true;
}

} // namespace dos
