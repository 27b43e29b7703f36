#pragma once

// The file that holds the registry between runs, kept in the REGEDIT4 format (the whole registry
// as one export), and where it lives.

#include "regedit/registry.h"

#include <functional>
#include <optional>
#include <string>

namespace regedit {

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
    // Replaces the file atomically, creating missing folders above it.
    bool save(const Registry& registry, std::string* error) const;

private:
    std::string path_;
};

} // namespace regedit
