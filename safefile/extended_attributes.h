#pragma once

// A file's extended attributes as a list, to give a new file the attributes of another: the
// access ACL (system.posix_acl_access) is one of them.

#include <string>
#include <vector>

namespace safefile {

inline constexpr const char* accessAclName = "system.posix_acl_access";

struct ExtendedAttribute {
    std::string name, value;
};

// The attributes of the file at path (a link is not followed) that a copy of it takes; a file
// system without extended attributes has none. 0 or errno.
int readExtendedAttributes(const std::string& path, std::vector<ExtendedAttribute>& attributes);

} // namespace safefile
