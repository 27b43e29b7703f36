#include "dos/file_replacement.h"

#include "dos/drives.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace dos {

namespace {

// Opens a fresh file beside `target` with mode 0664 (the umask applies), close-on-exec.
int openBeside(const std::string& target, std::string& temp) {
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    static std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[17];
        std::snprintf(suffix, sizeof suffix, "%016llx", (unsigned long long)random());
        temp = folder + "." + name + "." + suffix + ".new";
        int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0664);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

FileReplacement::FileReplacement(const char* path) {
    std::optional<std::string> host = path ? toHostPath(path) : std::nullopt;
    if (!host) {
        errno = ENOENT;
        return;
    }
    target_ = *host;
    struct stat st;
    if (::lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char real[PATH_MAX];
        if (!::realpath(target_.c_str(), real)) return;
        target_ = real;
    }
    if (::stat(target_.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return;
    }
    int fd = openBeside(target_, temp_);
    if (fd < 0) return;
    stream_ = ::fdopen(fd, "wb");
    if (!stream_) {
        int error = errno;
        ::close(fd);
        ::unlink(temp_.c_str());
        errno = error;
    }
}

FileReplacement::~FileReplacement() {
    if (stream_) std::fclose(stream_);
    if (!committed_ && !temp_.empty()) {
        int error = errno;
        ::unlink(temp_.c_str());
        errno = error;
    }
}

bool FileReplacement::commit() {
    if (!stream_) return false;
    FILE* stream = stream_;
    stream_ = nullptr;
    int error = 0;
    // A write that failed before says EIO here; its caller saw the real reason.
    if (std::ferror(stream))
        error = EIO;
    else if (std::fflush(stream) != 0)
        error = errno;
    if (!error && ::fsync(::fileno(stream)) != 0) error = errno;
    struct stat st;
    if (!error && ::stat(target_.c_str(), &st) == 0 &&
        ::fchmod(::fileno(stream), st.st_mode & 07777) != 0)
        error = errno;
    if (std::fclose(stream) != 0 && !error) error = errno;
    if (!error && ::rename(temp_.c_str(), target_.c_str()) != 0) error = errno;
    if (error) {
        errno = error;
        return false;
    }
    committed_ = true;
    return true;
}

} // namespace dos
