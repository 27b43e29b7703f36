#pragma once

// Test helpers: a temporary folder removed with everything in it afterwards, whole-file reads and
// writes, and what a folder holds.

#include <string>
#include <string_view>

namespace safefile::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

void writeFile(const std::string& path, std::string_view content);
// The file's bytes; "-" when it cannot be read.
std::string readFile(const std::string& path);
// Names in the folder, "." and ".." left out, sorted, separated by blanks.
std::string listFolder(const std::string& path);

} // namespace safefile::testing
