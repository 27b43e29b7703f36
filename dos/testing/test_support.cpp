/*
 * Holds the helper-program folder, fixed at build time, and three scoped guards. Each guard saves
 * the old process state in its constructor and puts it back in its destructor.
 */
#include "dos/testing/test_support.h"

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

namespace dos::test {

std::string helperDirectory() {
    return DOS_TEST_HELPER_DIR;
}

ScopedEnvironmentVariable::ScopedEnvironmentVariable(const char* name, const std::string& value)
    : name_(name) {
    // old_ stays empty when the variable was unset, so the destructor unsets it instead of setting
    // an empty value.
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
    if (old_)
        ::setenv(name_.c_str(), old_->c_str(), 1);
    else
        ::unsetenv(name_.c_str());
}

ScopedCurrentDirectory::ScopedCurrentDirectory(const std::string& path)
    : old_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(path);
}

ScopedCurrentDirectory::~ScopedCurrentDirectory() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if the old directory is gone.
    std::filesystem::current_path(old_, ignored);
}

// umask returns the previous mask, so a single call both sets the new one and saves the old.
ScopedUmask::ScopedUmask(mode_t mask) : old_(::umask(mask)) {}

ScopedUmask::~ScopedUmask() {
    ::umask(old_);
}

} // namespace dos::test
