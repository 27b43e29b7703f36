#pragma once

// Whole-file reads and writes and looks at files, for tests. A helper that cannot do what it is
// asked fails the running test at the caller's line, naming the path and the reason, and goes
// on with an empty result (an empty string, mode 0); none throws, so they are safe inside a
// dialog's event loop too.

#include <source_location>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace safefile::testing {

// The file's bytes.
std::string readFile(const std::string& path,
                     std::source_location where = std::source_location::current());
// The file's bytes, or `missing` when there is no file at `path` (ENOENT); any other failure
// fails the test as readFile does. For checks that a file was not made or was removed.
std::string readFileOr(const std::string& path, std::string_view missing,
                       std::source_location where = std::source_location::current());
// Creates or truncates the file (mode 0666 less the umask) and writes `content`.
void writeFile(const std::string& path, std::string_view content,
               std::source_location where = std::source_location::current());
// The folder and any missing parents.
void makeDirectories(const std::string& path,
                     std::source_location where = std::source_location::current());
// Whether something is at `path`; a link counts, wherever it leads.
bool exists(const std::string& path);
// The permission bits (07777) of what `path` leads to.
mode_t fileMode(const std::string& path,
                std::source_location where = std::source_location::current());
// Names in the folder, "." and ".." left out, sorted, separated by blanks.
std::string listFolder(const std::string& path,
                       std::source_location where = std::source_location::current());

} // namespace safefile::testing
