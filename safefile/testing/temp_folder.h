#pragma once

// A temporary folder for a test, removed with everything in it when the object goes.

#include <string>
#include <string_view>

namespace safefile::testing {

class TempFolder {
public:
    // Made under TMPDIR (when it is an absolute path) or /tmp. Throws, naming the pattern and
    // the reason, when the folder cannot be made: a test cannot go on without it.
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The physical path, no symbolic link in it: it compares equal to what getcwd answers
    // inside the folder, and to paths the code under test resolves.
    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

} // namespace safefile::testing
