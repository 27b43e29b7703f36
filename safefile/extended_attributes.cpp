#include "safefile/extended_attributes.h"

#include <cerrno>
#include <cstring>
#include <sys/xattr.h>

namespace safefile {

namespace {

// Not taken over: a file's capabilities are powers that a copy of its text must not gain, and
// a default ACL belongs to folders.
bool copied(const char* name) {
    return std::strcmp(name, "security.capability") != 0 &&
           std::strcmp(name, "system.posix_acl_default") != 0;
}

bool unsupported(int error) {
    return error == ENOTSUP || error == ENOSYS;
}

} // namespace

int readExtendedAttributes(const std::string& path, std::vector<ExtendedAttribute>& attributes) {
    attributes.clear();
    std::string names;
    for (;;) {
        ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
        if (size < 0) return unsupported(errno) ? 0 : errno;
        names.resize(size_t(size));
        size = ::llistxattr(path.c_str(), names.data(), names.size());
        if (size < 0 && errno == ERANGE) continue; // one was added in between
        if (size < 0) return errno;
        names.resize(size_t(size));
        break;
    }
    for (size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
        const char* name = names.c_str() + at;
        if (!*name || !copied(name)) continue;
        std::string value;
        for (;;) {
            ssize_t size = ::lgetxattr(path.c_str(), name, nullptr, 0);
            if (size < 0 && errno == ENODATA) break; // removed in between
            if (size < 0) return errno;
            value.resize(size_t(size));
            size = ::lgetxattr(path.c_str(), name, value.data(), value.size());
            if (size < 0 && errno == ERANGE) continue;
            if (size < 0) return errno;
            value.resize(size_t(size));
            attributes.push_back({name, value});
            break;
        }
    }
    return 0;
}

} // namespace safefile
