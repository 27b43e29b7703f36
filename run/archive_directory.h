// Reading a zip archive's directory in-process, before anything is extracted
// from it: what it would write where, and whether unzip may be let at it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One entry of an archive's central directory.
struct TArchiveEntry {
    // As stored, with the archive's own separators: "bin/tool.exe", "doc/".
    std::string name;
    // From the Unix file type in the external attributes when the entry has
    // one, else a name ending in "/" or the DOS directory attribute is a folder.
    enum class Kind { file, folder, symlink, other } kind = Kind::file;
    uint64_t size = 0; // uncompressed
    uint32_t crc32 = 0;
};

struct TArchiveDirectory {
    // Empty when the directory was read; otherwise what is wrong, as words
    // that follow the archive's name: "is not a regular file", "cannot be
    // read: Not a zip archive".
    std::string error;
    std::vector<TArchiveEntry> entries;
};

// Reads the directory of the archive at hostPath (symlinks to it followed, as
// unzip follows them). Only a regular file is opened, and never in a way that
// waits: a FIFO or a device under an archive's name is refused, not read.
// libzip is loaded on the first read (zip_library.h); when it cannot be, the
// error says why: "cannot be read: libzip.so.4 could not be loaded: ...".
TArchiveDirectory readArchiveDirectory(const std::string& hostPath);

// The names that unzip's `*.zip` matches in hostFolder, sorted bytewise: names
// ending in ".zip" exactly (the case counts), none starting with a dot, of
// whatever kind. Empty when the folder cannot be read.
std::vector<std::string> listArchives(const std::string& hostFolder);

// What keeps the archive at hostPath from being extracted, as words that
// follow its name ("holds a symbolic link, lnk"); empty when nothing does.
// Refused: anything but a readable regular zip archive, and an entry that is a
// symbolic link, has an absolute name or a ".." part, since any of these can
// make unzip write outside the folder it extracts into.
std::string archiveProblem(const std::string& hostPath);
