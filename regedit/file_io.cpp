/*
 * Reads whole regular files into memory under a size bound, and replaces files atomically through
 * a temporary file and a rename. readWholeFile opens without blocking and checks the file type
 * with fstat. It then appends 64 KiB chunks until end of file, and fails as soon as the total
 * would pass kMaxFileSize. replaceFile resolves a symbolic link to its target and, if asked,
 * creates the folders above it. It takes the permission bits from the existing file or from the
 * umask, writes and syncs a temporary file in the same folder, renames it over the target and then
 * syncs the folder. errorText turns the errno codes of both into the messages they report.
 */
#include "regedit/file_io.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace regedit {

namespace {

std::string errorText(int error) {
    return std::strerror(error);
}

// Loops because write may take fewer bytes than asked. An interrupted call (EINTR) is retried; any
// other error returns false, with errno still set by the failed write for the caller to read.
bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Drops what was written so the next pass sends only the rest: 10 bytes of which 4 were
        // written leaves 6.
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Like `mkdir -p` for the folders above `path`.
bool createParentFolders(const std::string& path) {
    // The search starts at index 1 so the leading '/' of an absolute path never yields an empty
    // folder. For "/a/b/f" it tries "/a", then "/a/b"; the last part, the file itself, is never
    // made a folder.
    for (size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        std::string folder = path.substr(0, slash);
        // A doubled slash ("a//b") gives a prefix ending in '/', which names a folder already
        // tried.
        if (folder.empty() || folder.back() == '/') continue;
        // EEXIST is accepted for any existing entry, so a plain file where a folder should be
        // passes here; mkostemp later fails on it with ENOTDIR. On false, errno is the mkdir
        // failure that replaceFile reports.
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// Where the content must go: the target of a symbolic link, so that the link survives.
std::string resolvedTarget(const std::string& path) {
    struct stat st;
    // lstat checks the path itself rather than what it points to. A missing path, or anything that
    // is not a link, is returned unchanged.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // realpath resolves every link and relative part and returns a malloc'd buffer, which is
    // copied and then freed.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path; // a dangling link is replaced by the file
    std::string target = resolved;
    std::free(resolved);
    return target;
}

// umask can only be read by setting it, so it is set to 0 and at once restored: with a mask of
// 022, 022 is returned and 022 is set again.
mode_t currentUmask() {
    mode_t mask = ::umask(0); // the only way to read it; the process has one thread
    ::umask(mask);
    return mask;
}

} // namespace

FileRead readWholeFile(const std::string& path) {
    FileRead result;
    // O_NONBLOCK: opening a pipe must not wait for a writer; it is refused below anyway.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // Only ENOENT counts as Missing. ENOTDIR, a file where a folder is expected, is Failed with
    // its own text.
    if (fd < 0) {
        if (errno == ENOENT) {
            result.status = FileRead::Status::Missing;
        } else {
            result.error = errorText(errno);
        }
        return result;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        result.error = errorText(errno);
    } else if (S_ISDIR(st.st_mode)) {
        // Opening a folder read-only succeeds, so the folder is caught by its type and reported
        // with EISDIR's text.
        result.error = errorText(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        // Pipes and devices stop here before any read.
        result.error = "not a regular file";
    } else {
        std::vector<char> buffer(64 * 1024);
        for (;;) {
            ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                result.error = errorText(errno);
                break;
            }
            if (got == 0) {
                result.status = FileRead::Status::Read;
                break;
            }
            // The check comes before the append, so a file of exactly kMaxFileSize bytes is read
            // and one byte more fails. The message shows 16, from 16 MiB divided by 1 MiB.
            if (result.content.size() + static_cast<size_t>(got) > kMaxFileSize) {
                result.error =
                    "larger than " + std::to_string(kMaxFileSize / (1024 * 1024)) + " MiB";
                break;
            }
            result.content.append(buffer.data(), static_cast<size_t>(got));
        }
    }
    ::close(fd);
    // Every failure, including one from the size bound after some chunks were appended, leaves
    // content empty, so a caller never sees part of a file.
    if (result.status != FileRead::Status::Read) result.content.clear();
    return result;
}

bool replaceFile(const std::string& path, std::string_view content, bool createFolders,
                 std::string* error) {
    // fail writes the reason only when a pointer was given, and always returns false, so each
    // failure is a single return.
    auto fail = [&](int code) {
        if (error) *error = errorText(code);
        return false;
    };
    if (path.empty()) return fail(ENOENT);
    std::string target = resolvedTarget(path);
    size_t slash = target.rfind('/');
    // Splits at the last slash. "dir/f" gives folder "dir/" and base "f"; a name without a slash
    // uses "." as its folder; "dir/" gives an empty base, which is refused as EISDIR.
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    if (base.empty()) return fail(EISDIR);
    // errno here is the mkdir failure left by createParentFolders.
    if (createFolders && !createParentFolders(target)) return fail(errno);

    mode_t mode;
    struct stat st;
    // An existing target keeps all of its mode bits, including setuid, setgid and sticky (07777).
    // A folder at that name is refused before any temporary file exists.
    if (::stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return fail(EISDIR);
        mode = st.st_mode & 07777;
    } else {
        // A new file with a umask of 022 gets 0666 & ~022 = 0644.
        mode = 0666 & ~currentUmask();
    }

    // The temporary name stays short enough for the folder whatever the length of `base`.
    std::string pattern = folder + (folder.back() == '/' ? "" : "/") + ".regedit-XXXXXX";
    // mkostemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated buffer.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return fail(errno);
    // fchmod runs before the rename, so the file appears with its final mode. fsync runs before
    // the rename, so the new content is on disk when the name switches. The && chain stops at the
    // first failure.
    bool ok = writeAll(fd, content) && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
    // Saved at once, because close below may change errno.
    int code = errno;
    // A close failure is reported only if every step before it succeeded, so the first error is
    // the one kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(name.data(), target.c_str()) != 0) {
        ok = false;
        code = errno;
    }
    // On any failure the temporary name is removed, and the target and its folder are left as they
    // were.
    if (!ok) {
        ::unlink(name.data());
        return fail(code);
    }
    // Make the rename itself durable; a folder that cannot be synced changes nothing above.
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}

} // namespace regedit
