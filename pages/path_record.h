// Fixed-size path records as the path lines exchange them.
#pragma once

#include <cstring>

// The data record of a path input line: at most 259 characters and the
// terminator, the longest path DOS programs handle.
constexpr size_t pathRecordSize = 260;

// Copies path into a record of `size` bytes: at most size - 1 bytes of it,
// then zero bytes up to the end of the record.
inline void copyPath(char* record, size_t size, const char* path) {
    size_t n = strnlen(path, size - 1);
    std::memcpy(record, path, n);
    std::memset(record + n, 0, size - n);
}
