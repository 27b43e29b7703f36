/*
 * Makes a unique folder with mkdtemp under TMPDIR or /tmp and keeps its path with every symbolic
 * link resolved. The destructor removes the whole tree and ignores any error.
 */
#include "safefile/testing/temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace safefile::testing {

TempFolder::TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // A TMPDIR that is unset, empty or relative falls back to /tmp; the trailing XXXXXX is the
    // part mkdtemp replaces.
    std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/kirnex_test-XXXXXX";
    // mkdtemp writes into its argument, so the pattern is copied into a writable, NUL-terminated
    // buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("cannot make the temporary folder " + pattern + ": " +
                                 std::strerror(errno));
    // TMPDIR may lead through a symbolic link.
    std::error_code error;
    path_ = std::filesystem::canonical(buffer.data(), error).string();
    if (error) {
        std::error_code ignored;
        // The folder already exists and the destructor does not run for a constructor that throws,
        // so it is removed here.
        std::filesystem::remove(buffer.data(), ignored);
        throw std::runtime_error("cannot resolve the temporary folder " +
                                 std::string(buffer.data()) + ": " + error.message());
    }
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ignored);
}

} // namespace safefile::testing
