#include "regedit/registry_file.h"

#include "regedit/reg_parser.h"
#include "regedit/reg_writer.h"
#include "safefile/read.h"
#include "safefile/replacement.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace regedit {

RegistryLock::RegistryLock(const std::string& registryPath, Kind kind) {
    std::string path = registryPath + ".lock";
    if (kind == Exclusive) {
        if (int error = safefile::createParentFolders(path)) {
            error_ = "cannot lock the registry file " + registryPath + ": " + std::strerror(error);
            return;
        }
    }
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    // flock needs no write access: a lock file of another user's making serves as well.
    if (fd_ < 0 && errno == EACCES) fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) {
        if (kind == Exclusive)
            error_ = "cannot lock the registry file " + registryPath + ": " + std::strerror(errno);
        return;
    }
    int result;
    do
        result = ::flock(fd_, kind == Exclusive ? LOCK_EX : LOCK_SH);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        error_ = "cannot lock the registry file " + registryPath + ": " + std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
    }
}

RegistryLock::~RegistryLock() {
    if (fd_ >= 0) ::close(fd_);
}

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
    using safefile::FileRead;
    FileRead read = safefile::readWholeFile(path_, kMaxFileSize);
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
    safefile::Options options;
    options.newFileMode = 0666;
    options.createFolders = true;
    int failure = safefile::replaceFile(path_, *text, options);
    if (failure == 0) return true;
    if (error)
        *error = "cannot write the registry file " + path_ + ": " + safefile::errorText(failure);
    return false;
}

} // namespace regedit
