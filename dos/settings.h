#pragma once

// What `configure` read from the environment, shared by the files of this layer. Internal: the
// installer's code asks drives.h and version.h instead.

#include <array>
#include <string>

namespace dos::detail {

struct DriveSetting {
    bool mapped = false;
    // Absolute host directory without trailing slashes ("/" for the host root); empty when the
    // setting was not an absolute path, which leaves the drive mapped but invalid.
    std::string root;
    // The default drive C: is created, with its parents, when it is first needed.
    bool createOnUse = false;
};

struct Settings {
    std::array<DriveSetting, 26> drives;
    int dosMajorVersion = 0;
    bool windows = false;
    std::string tempRoot = "/tmp";
    // The directories `system` searches for a program, as PATH lists them; the C library's
    // default when PATH is not set at all.
    std::string searchPath = "/bin:/usr/bin";
};

Settings& settings();

} // namespace dos::detail
