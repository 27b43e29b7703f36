#pragma once

// Reading a whole regular file into memory, with a bound, without ever waiting on a pipe or a
// device.

#include <cstddef>
#include <string>

namespace safefile {

struct FileRead {
    enum class Status { Read, Missing, Failed };
    Status status = Status::Failed;
    std::string content;
    std::string error; // Failed: why, for a message
    // Failed: the errno, EISDIR for a folder, notRegularFile (replacement.h) for a pipe or a
    // device; 0 for a file over the bound.
    int errorNumber = 0;
};

// Missing when the file or a folder above it does not exist. Anything but a regular file
// (a folder, a pipe, a device) fails without being opened for long, and so does a file larger
// than maxSize bytes.
FileRead readWholeFile(const std::string& path, size_t maxSize);

} // namespace safefile
