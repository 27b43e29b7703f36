#pragma once

// Test helpers: a temporary folder removed with everything in it afterwards, and whole-file
// reads and writes that throw on failure.

#include <string>
#include <string_view>
#include <sys/types.h>

namespace regedit::testing {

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
std::string readFile(const std::string& path);
bool exists(const std::string& path);
mode_t fileMode(const std::string& path);
// Names in the folder, "." and ".." left out, sorted.
std::string listFolder(const std::string& path);

} // namespace regedit::testing
