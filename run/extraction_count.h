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

// Counts `files` against the host folder. A name that several archives hold
// counts once, as the last of them has it: unzip -o overwrites in that order.
TExtractionCount countAgainstFolder(const std::string& hostFolder,
                                    const std::vector<TPackedFile>& files);

// The CRC-32 of a regular host file, read to its end; false when it cannot be read.
bool fileCrc32(const std::string& hostPath, uint32_t& crc);

// What extracting every archive of the packages folder into the installation
// folder (host paths) would do, from the archives' directories; `archives`
// receives how many archives there are. An archive whose directory cannot be
// read counts nothing: unzip will say what is wrong with it.
TExtractionCount countExtraction(const std::string& installFolder,
                                 const std::string& packagesFolder, size_t& archives);
