#pragma once

// Helpers for the tests of this layer and the ones above it: where the helper programs are, and
// scoped changes of process state (environment variable, cwd, umask) that are undone at the end
// of a test. Temporary folders and file helpers are safefile's (safefile/testing).

#include <optional>
#include <string>
#include <sys/types.h>

namespace dos::test {

// The directory that holds the helper programs built for these tests.
std::string helperDirectory();

class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char* name, const std::string& value);
    ~ScopedEnvironmentVariable();

private:
    std::string name_;
    std::optional<std::string> old_;
};

class ScopedCurrentDirectory {
public:
    explicit ScopedCurrentDirectory(const std::string& path);
    ~ScopedCurrentDirectory();

private:
    std::string old_;
};

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();

private:
    mode_t old_;
};

} // namespace dos::test
