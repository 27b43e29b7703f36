#pragma once

// C library stand-ins that take DOS paths (see drives.h) and keep the C library's meaning and
// error reporting: the result says whether it worked, errno says why not. A drive path whose
// drive is unmapped or missing fails with ENOENT.

#include <cstddef>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace dos {

// Size of the buffer `tmpnam` fills, terminator included.
constexpr size_t tmpnamBufferSize = 260;

int mkdir(const char* path, mode_t mode);

// The directory test of `access`: the path exists and is a directory (following symlinks).
bool dirExists(const char* path);

int stat(const char* path, struct ::stat* st);

// Removes a file or an empty directory.
int remove(const char* path);

// The host's current directory, as a drive path when it lies inside a mapped drive. ERANGE
// when `size` is too small; with a null `buf` the result is malloc'ed (at least `size` bytes).
char* getcwd(char* buf, size_t size);
// The same as a string; empty when there is no current directory (it was removed).
std::string currentDirectory();

// Binary streams; the descriptors are close-on-exec so that started programs do not inherit
// them. openWrite creates or truncates with mode 0664 before the umask.
FILE* openRead(const char* path);
FILE* openWrite(const char* path);

// A fresh host path of a file that does not exist yet, inside a directory private to this
// process (made with mkdtemp under TMPDIR, default /tmp, on first use and removed with its
// contents at exit). `buf` holds at least tmpnamBufferSize bytes; null uses a static buffer.
// Returns null with errno set when the directory cannot be made.
char* tmpnam(char* buf);

// The names of the subdirectories of `path` (symlinks to directories included; ".", ".." and
// hidden names starting with '.' left out), sorted ignoring ASCII case. false with errno set,
// and `names` empty, when the directory cannot be read.
bool subdirectories(const char* path, std::vector<std::string>& names);

} // namespace dos
