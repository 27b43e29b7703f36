#pragma once

// Following the symbolic links at the end of a path as the kernel's protected_symlinks rule
// would, whether or not that rule is switched on: in a folder that is sticky and that others may
// write (such as /tmp), a link is followed only when it belongs to the user of this process or to
// the folder's owner. Anyone else's link there could lead a privileged process to a file of its
// choosing. Links in the folders above the last name are the kernel's business.

#include <string>

namespace safefile {

struct FollowedPath {
    int error = 0;        // 0, or an errno: EACCES for a link the rule refuses, ELOOP for a cycle
    std::string path;     // the path that is no link (it may not exist)
    bool viaLink = false; // at least one link was followed
};

FollowedPath followLinks(const std::string& path);

} // namespace safefile
