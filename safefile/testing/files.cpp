/*
 * Implements the test file helpers on POSIX calls and std::filesystem. When a helper meets an
 * error, it reports it through fail, which adds a nonfatal gtest failure at the caller's
 * source_location rather than at a line here, and then the helper returns an empty value. readFile
 * and readFileOr share readAll and differ only in how they take ENOENT. Reads and writes retry on
 * EINTR and loop until every byte has gone through.
 */
#include "safefile/testing/files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace safefile::testing {

namespace {

// ADD_FAILURE_AT records a nonfatal failure and lets the caller go on, so each helper can still
// return its empty result afterwards; the text reads as "what path: reason", e.g. "cannot read
// /tmp/x: No such file or directory".
void fail(const std::source_location& where, const char* what, const std::string& path,
          const std::string& reason) {
    ADD_FAILURE_AT(where.file_name(), int(where.line())) << what << " " << path << ": " << reason;
}

// Reads the whole file into `content`; 0, or the errno of the call that failed.
int readAll(const std::string& path, std::string& content) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    char buffer[16384];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is retried, and what was already appended to content stays.
        if (n < 0 && errno == EINTR) continue;
        // n == 0 is end of file and returns 0 with the whole file in content; n < 0 returns errno,
        // taken before close can change it.
        if (n <= 0) {
            int error = n < 0 ? errno : 0;
            ::close(fd);
            return error;
        }
        content.append(buffer, size_t(n));
    }
}

} // namespace

std::string readFile(const std::string& path, std::source_location where) {
    std::string content;
    // On an error content may hold part of the file, so the empty string is returned in its place.
    if (int error = readAll(path, content)) {
        fail(where, "cannot read", path, std::strerror(error));
        return "";
    }
    return content;
}

std::string readFileOr(const std::string& path, std::string_view missing,
                       std::source_location where) {
    std::string content;
    if (int error = readAll(path, content)) {
        // Only ENOENT gives `missing`; EISDIR, EACCES and every other error fail the test.
        if (error == ENOENT) return std::string(missing);
        fail(where, "cannot read", path, std::strerror(error));
        return "";
    }
    return content;
}

void writeFile(const std::string& path, std::string_view content, std::source_location where) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return fail(where, "cannot write", path, std::strerror(errno));
    while (!content.empty()) {
        // write may take fewer bytes than asked; remove_prefix drops what it took and the loop
        // writes the rest, so an empty content only truncates.
        ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            return fail(where, "cannot write", path, std::strerror(error));
        }
        content.remove_prefix(size_t(n));
    }
    // close can report a write error late, so its failure fails the test as well.
    if (::close(fd) != 0) fail(where, "cannot write", path, std::strerror(errno));
}

void makeDirectories(const std::string& path, std::source_location where) {
    std::error_code error;
    // create_directories leaves error clear when the folder already exists, so a second call on
    // the same path passes.
    std::filesystem::create_directories(path, error);
    if (error) fail(where, "cannot make the folder", path, error.message());
}

bool exists(const std::string& path) {
    struct stat st;
    // lstat does not follow the link, so a link whose target is gone still counts as being there.
    return ::lstat(path.c_str(), &st) == 0;
}

mode_t fileMode(const std::string& path, std::source_location where) {
    struct stat st;
    // stat follows links, so the mode is that of the target.
    if (::stat(path.c_str(), &st) != 0) {
        fail(where, "cannot stat", path, std::strerror(errno));
        return 0;
    }
    // The mask drops the file type bits, e.g. a 0100644 regular file gives 0644.
    return st.st_mode & 07777;
}

std::string listFolder(const std::string& path, std::source_location where) {
    std::error_code error;
    std::vector<std::string> names;
    // The error_code overloads do not throw; the loop stops at the first error, whether it comes
    // from opening the folder or from stepping through it.
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end;
         it.increment(error))
        names.push_back(it->path().filename().string());
    if (error) {
        fail(where, "cannot list", path, error.message());
        return "";
    }
    // Sorting makes the answer independent of directory order, e.g. {"file", "a"} becomes "a
    // file".
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : " ") + name;
    return joined;
}

} // namespace safefile::testing
