// Zip archives made for a test, with python3's zipfile: any entry name, and
// the Unix mode that unzip reads from an entry's external attributes.
#pragma once

#include <string>
#include <vector>

namespace run::test {

struct ZipEntry {
    std::string name;
    std::string content;
    // The Unix mode in the external attributes' upper half (0120777 a
    // symbolic link, 040755 a folder); 0 for none, as a DOS archiver leaves it.
    unsigned mode = 0;
};

// Writes the archive at path; false when python3 could not.
[[nodiscard]] bool makeZip(const std::string& path, const std::vector<ZipEntry>& entries);

} // namespace run::test
