/*
 * Opens the path without waiting on a pipe and classifies it with fstat. Only a regular file is
 * then read, in 64 KiB chunks until end of file. Any other outcome leaves the content empty, and
 * the error text is filled in once, at the end.
 */
#include "safefile/read.h"

#include "safefile/replacement.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace safefile {

FileRead readWholeFile(const std::string& path, size_t maxSize) {
    FileRead result;
    // O_NONBLOCK: opening a pipe must not wait for a writer; it is refused below anyway.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Only ENOENT at open counts as Missing; ENOTDIR, from a file standing where a folder
        // should be, is a failure.
        if (errno == ENOENT) {
            result.status = FileRead::Status::Missing;
        } else {
            result.errorNumber = errno;
            result.error = errorText(errno);
        }
        return result;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        result.errorNumber = errno;
    } else if (S_ISDIR(st.st_mode)) {
        result.errorNumber = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        result.errorNumber = notRegularFile;
    } else {
        std::vector<char> buffer(size_t{64} * 1024);
        for (;;) {
            ssize_t got = ::read(fd, buffer.data(), buffer.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                result.errorNumber = errno;
                break;
            }
            if (got == 0) {
                result.status = FileRead::Status::Read;
                break;
            }
            // The bound is checked against the bytes actually read, not st_size, so a file that
            // grows while being read is caught. A file of exactly maxSize passes; one more byte
            // fails, with errorNumber left at 0.
            if (result.content.size() + static_cast<size_t>(got) > maxSize) {
                result.error =
                    "larger than " + std::to_string(maxSize / (size_t{1024} * 1024)) + " MiB";
                break;
            }
            result.content.append(buffer.data(), static_cast<size_t>(got));
        }
    }
    ::close(fd);
    // Only coded failures get errorText here, so the size message above is kept.
    if (result.errorNumber != 0) result.error = errorText(result.errorNumber);
    // A partial read that failed returns no content.
    if (result.status != FileRead::Status::Read) result.content.clear();
    return result;
}

} // namespace safefile
