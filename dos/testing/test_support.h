#pragma once

// Helpers for the tests of this layer: a temporary directory removed afterwards, small file
// helpers, and scoped changes of process state (environment variable, cwd, umask) that are
// undone at the end of a test.

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace dos::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

private:
    std::string path_;
};

void makeDirectories(const std::string& path);
void writeFile(const std::string& path, std::string_view content);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
mode_t fileMode(const std::string& path);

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
