// What an extraction would do to the installation folder: each file the
// archives hold counted as new (the folder has no such file), unchanged (a
// regular file of the same size and CRC-32 is there) or changed (anything
// else stands there), before unzip runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A file as an archive's directory lists it.
struct TPackedFile {
    std::string name; // relative to the folder it is extracted into, '/' separated
    uint64_t size = 0;
    uint32_t crc32 = 0;
};

struct TExtractionCount {
    size_t added = 0, changed = 0, unchanged = 0;
    bool changes() const { return added + changed > 0; }
};

struct TPackedFileFate;
// The count of what classifyAgainstFolder found.
TExtractionCount countFates(const std::vector<TPackedFileFate>& fates);

// What a file of the archives finds in the folder before unzip runs.
enum class TFileFate { added, changed, unchanged };

struct TPackedFileFate {
    TPackedFile file;
    TFileFate fate = TFileFate::added;
};

// What extracting `files` would do to each of them in the host folder, one
// entry per name in name order. A name that several archives hold stands once,
// as the last of them has it: unzip -o overwrites in that order.
std::vector<TPackedFileFate> classifyAgainstFolder(const std::string& hostFolder,
                                                   const std::vector<TPackedFile>& files);

// The files that every archive of the packages folder (a host path) holds,
// from their directories, in archive order; `archives` receives how many
// archives there are. An archive whose directory cannot be read adds nothing:
// unzip will say what is wrong with it. Folder entries go to *folders when given.
std::vector<TPackedFile> packedFiles(const std::string& packagesFolder, size_t& archives,
                                     std::vector<std::string>* folders = nullptr);

// The folders (relative, '/' separated, parents first) that extracting the
// files and folder entries into the host folder would have to make: those
// that are not there now.
std::vector<std::string> foldersToMake(const std::string& hostFolder,
                                       const std::vector<TPackedFile>& files,
                                       const std::vector<std::string>& folderEntries);

// Counts `files` against the host folder. A name that several archives hold
// counts once, as the last of them has it: unzip -o overwrites in that order.
TExtractionCount countAgainstFolder(const std::string& hostFolder,
                                    const std::vector<TPackedFile>& files);

// The CRC-32 of a regular host file, read to its end; false when it cannot be read.
bool fileCrc32(const std::string& hostPath, uint32_t& crc);
// The same for a file open for reading, read from where it stands to its end.
bool fdCrc32(int fd, uint32_t& crc);

// What extracting every archive of the packages folder into the installation
// folder (host paths) would do, from the archives' directories; `archives`
// receives how many archives there are. An archive whose directory cannot be
// read counts nothing: unzip will say what is wrong with it.
TExtractionCount countExtraction(const std::string& installFolder,
                                 const std::string& packagesFolder, size_t& archives);
