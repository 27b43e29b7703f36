#include "regedit/registry_file.h"

#include "regedit/file_io.h"
#include "regedit/reg_parser.h"
#include "regedit/reg_writer.h"

namespace regedit {

std::optional<std::string> RegistryFile::locate(const Lookup& environment, std::string* error) {
    auto lookup = [&](const char* name) {
        const char* value = environment(name);
        return std::string(value ? value : "");
    };
    if (std::string path = lookup("KIRNEX_REGISTRY"); !path.empty()) return path;
    std::string base = lookup("XDG_STATE_HOME");
    if (!base.starts_with('/')) {
        std::string home = lookup("HOME");
        if (!home.starts_with('/')) {
            if (error)
                *error = "no place for the registry file: set KIRNEX_REGISTRY, or HOME to an "
                         "absolute path";
            return std::nullopt;
        }
        base = home + "/.local/state";
    }
    return base + "/kirnex/registry.reg";
}

Registry RegistryFile::firstUse() {
    Registry registry;
    registry
        .createKey({"HKEY_LOCAL_MACHINE", "System", "CurrentControlSet", "control", "FileSystem"})
        .setValue("NameNumericTail", Value::binary(std::string(1, '\x01')));
    return registry;
}

bool RegistryFile::load(Registry& registry, std::string* error) const {
    FileRead read = readWholeFile(path_);
    if (read.status == FileRead::Status::Missing) {
        registry = firstUse();
        return true;
    }
    if (read.status == FileRead::Status::Failed) {
        if (error) *error = "cannot read the registry file " + path_ + ": " + read.error;
        return false;
    }
    Registry loaded;
    if (auto fault = RegParser::merge(read.content, loaded)) {
        if (error)
            *error = path_ + ":" + std::to_string(fault->line) + ": " + fault->reason +
                     " (the registry file is malformed; it was left as it is)";
        return false;
    }
    registry = std::move(loaded);
    return true;
}

bool RegistryFile::save(const Registry& registry, std::string* error) const {
    // A larger file could not be loaded again.
    std::optional<std::string> text = RegWriter::exportAllWithin(registry, kMaxFileSize);
    if (!text) {
        if (error)
            *error = "the registry file " + path_ + " would grow larger than " +
                     std::to_string(kMaxFileSize / (1024 * 1024)) + " MiB";
        return false;
    }
    std::string reason;
    if (replaceFile(path_, *text, true, &reason)) return true;
    if (error) *error = "cannot write the registry file " + path_ + ": " + reason;
    return false;
}

} // namespace regedit
