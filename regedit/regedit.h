#pragma once

// The two things the program does, on the registry kept in one file: export a key into a
// REGEDIT4 file, and merge a REGEDIT4 file into the registry.

#include "regedit/registry_file.h"

#include <string>
#include <string_view>

namespace regedit {

enum ExitStatus { kSuccess = 0, kBadInput = 1, kUsageError = 2 };

struct Outcome {
    ExitStatus status = kSuccess;
    std::string message; // for standard error, without the program's name; empty on success
};

class Regedit {
public:
    explicit Regedit(RegistryFile registry) : registry_(std::move(registry)) {}

    // Writes `key` and everything below it to `file` (replaced atomically, so a reader that waits
    // for the file sees it whole). A key that does not exist gives the header alone.
    Outcome exportKey(const std::string& file, std::string_view key) const;
    // Merges `file` into the registry. A malformed file is refused whole: the registry file is
    // left as it was and the message names the line.
    Outcome importFile(const std::string& file) const;

private:
    RegistryFile registry_;
};

} // namespace regedit
