#pragma once

// Whole-file reads and atomic whole-file replacement, the two ways this program touches files.

#include <cstddef>
#include <string>
#include <string_view>

namespace regedit {

// Larger registry files and import files are refused, which bounds the memory a file can cost.
inline constexpr size_t kMaxFileSize = 16 * 1024 * 1024;

struct FileRead {
    enum class Status { Read, Missing, Failed };
    Status status = Status::Failed;
    std::string content;
    std::string error; // Failed: why, for a message
};

// Missing when the file or a folder above it does not exist. Anything but a regular file
// (a folder, a pipe, a device) fails, and so does a file over kMaxFileSize.
FileRead readWholeFile(const std::string& path);

// Replaces (or creates) the file so that a reader sees either the old content or all of the new:
// the new content goes to a temporary file in the same folder, which is flushed to disk and then
// renamed over the file. An existing file keeps its permission bits; a new one gets 0666 less the
// umask. A symbolic link is followed, and its target replaced. With `createFolders`, missing
// folders above the file are created (0700). false, with the reason in `error`, on any failure;
// the old file is then untouched and no temporary file is left behind.
bool replaceFile(const std::string& path, std::string_view content, bool createFolders,
                 std::string* error);

} // namespace regedit
