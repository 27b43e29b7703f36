#pragma once

// Writing a file whole or not at all. The bytes go to a new file in the target's folder, which
// takes the target's place only once everything was written and synced: a failed or cut-short
// write leaves the target as it was.

#include <cstdio>
#include <string>

namespace dos {

class FileReplacement {
public:
    // Opens the new file beside `path` (a DOS path; a symlink is followed, so that the file it
    // points to is the one replaced). stream() is null, with errno set, when that fails.
    explicit FileReplacement(const char* path);
    // Removes the new file unless commit() succeeded.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    FILE* stream() const { return stream_; }

    // Flushes, syncs and closes the new file, gives it the target's permission bits (a new file
    // gets 0664 before the umask) and renames it over the target. false with errno set when a
    // step failed or a write before it did; the target is then untouched.
    bool commit();

private:
    std::string target_, temp_;
    FILE* stream_ = nullptr;
    bool committed_ = false;
};

} // namespace dos
