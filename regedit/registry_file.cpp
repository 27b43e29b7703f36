#include "regedit/registry_file.h"

#include "regedit/reg_parser.h"
#include "regedit/reg_writer.h"
#include "safefile/read.h"
#include "safefile/replacement.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace regedit {

RegistryLock::RegistryLock(const std::string& registryPath, Kind kind)
    : path_(registryPath + ".lock") {
    const std::string& path = path_;
    auto fail = [&](int error) {
        error_ = "cannot lock the registry file " + registryPath + ": " + std::strerror(error);
    };
    if (kind == Exclusive) {
        if (int error = safefile::createParentFolders(path)) {
            fail(error);
            return;
        }
    }
    for (;;) {
        // Never through a symbolic link: a link planted there would have the lock file made,
        // or written, wherever it points.
        constexpr int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | flags, 0666);
        // flock needs no write access: a lock file of another user's making serves as well.
        if (fd_ < 0 && errno == EACCES) fd_ = ::open(path.c_str(), O_RDONLY | flags);
        if (fd_ < 0) {
            if (errno == ELOOP)
                error_ = std::string("cannot lock the registry file ")
                             .append(registryPath)
                             .append(": ")
                             .append(path)
                             .append(" is a symbolic link");
            else if (kind == Exclusive)
                fail(errno);
            return;
        }
        int result;
        do
            result = ::flock(fd_, kind == Exclusive ? LOCK_EX : LOCK_SH);
        while (result != 0 && errno == EINTR);
        if (result != 0) {
            fail(errno);
            ::close(fd_);
            fd_ = -1;
            return;
        }
        // The lock is on a file, not on its name: when the file was removed or replaced while
        // this run waited, another run may hold the lock on the file now there. Lock that one.
        if (held()) return;
        ::close(fd_);
        fd_ = -1;
    }
}

bool RegistryLock::held() const {
    struct stat locked, named;
    return fd_ >= 0 && ::fstat(fd_, &locked) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
           locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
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

bool RegistryFile::save(const Registry& registry, std::string* error, const RegistryLock* lock,
                        bool* lockLost) const {
    // A larger file could not be loaded again.
    std::optional<std::string> text = RegWriter::exportAllWithin(registry, kMaxFileSize);
    if (!text) {
        if (error)
            *error = "the registry file " + path_ + " would grow larger than " +
                     std::to_string(kMaxFileSize / (size_t{1024} * 1024)) + " MiB";
        return false;
    }
    safefile::Options options;
    options.newFileMode = 0666;
    options.createFolders = true;
    safefile::Replacement file(path_, options);
    file.write(text->data(), text->size());
    // Written and synced, not yet in place: the last moment to find out that another run may
    // have read the registry meanwhile. The new file is then dropped.
    if (file.prepare() && lock && !lock->held()) {
        if (lockLost) *lockLost = true;
        return false;
    }
    if (file.commit()) return true;
    int failure = file.error();
    if (error)
        *error = "cannot write the registry file " + path_ + ": " + safefile::errorText(failure);
    return false;
}

} // namespace regedit
