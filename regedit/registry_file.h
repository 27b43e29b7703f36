#pragma once

// The file that holds the registry between runs, kept in the REGEDIT4 format (the whole registry
// as one export), and where it lives.

#include "regedit/registry.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace regedit {

// Larger registry files and import files are refused, which bounds the memory a file can cost.
inline constexpr size_t kMaxFileSize = 16 * 1024 * 1024;

// Holds the lock file beside the registry file (its name with ".lock" added), with flock:
// exclusive for a change of the registry (read, merge, write back), shared for a read, so that
// runs at the same moment take turns and no change is lost. Released when the object ends. The
// lock is held on the file that the name leads to once it is locked (a lock file removed or
// replaced meanwhile is locked anew), and a symbolic link at the name is refused.
class RegistryLock {
public:
    enum Kind { Shared, Exclusive };
    // Waits for the lock. An exclusive lock creates the folders above the registry file first.
    // A shared lock that cannot be had because there is no lock file and none can be made (a
    // registry in a folder that does not exist, or that the user may not write) reads without
    // one: no change can be under way there.
    RegistryLock(const std::string& registryPath, Kind kind);
    ~RegistryLock();
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;

    // Empty when the lock is held (or a shared one is not needed); else why not, for a message.
    const std::string& error() const { return error_; }
    // Whether the lock file's name still leads to the file locked: false once it was removed
    // or replaced, when another run may have locked the file now there.
    bool held() const;

private:
    std::string path_;
    int fd_ = -1;
    std::string error_;
};

class RegistryFile {
public:
    using Lookup = std::function<const char*(const char*)>; // like getenv

    // KIRNEX_REGISTRY when set, else ${XDG_STATE_HOME:-$HOME/.local/state}/kirnex/registry.reg; a
    // relative XDG_STATE_HOME is ignored, as the XDG rules say. nullopt, with the reason in
    // `error`, when neither a setting nor an absolute HOME names a place.
    static std::optional<std::string> locate(const Lookup& environment, std::string* error);

    // What the registry holds before its file exists: numeric tails enabled, as on a fresh
    // Windows 9x.
    static Registry firstUse();

    explicit RegistryFile(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    // The registry in the file, or firstUse() when there is no file. false, with a message for
    // the user in `error`, when the file cannot be read or is malformed.
    bool load(Registry& registry, std::string* error) const;
    // Replaces the file atomically, creating missing folders above it; it keeps its mode, owner
    // and hard links. With a lock given: when the lock is no longer held() once the new content
    // is ready, nothing is replaced, *lockLost is set and the answer is false (the change is to
    // be made again under a new lock).
    bool save(const Registry& registry, std::string* error, const RegistryLock* lock = nullptr,
              bool* lockLost = nullptr) const;

private:
    std::string path_;
};

} // namespace regedit
