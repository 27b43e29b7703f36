/*
 * Follows the chain of symbolic links at the end of a path, one lstat and readlink per link, and
 * stops at the first name that is no link or does not exist; a missing name is no error, so the
 * result can name a file still to be created. Before each link is read, the folder holding it is
 * checked: when it is sticky and others may write it, the link must belong to this process's
 * effective user or to the folder's owner, or the walk ends with EACCES. Relative targets are
 * joined to that folder.
 */
#include "safefile/links.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace safefile {

namespace {

// The kernel gives up after 40 links as well.
constexpr int maxLinks = 40;

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    // Examples: "a/b" gives "a", "/x" gives "/", and "x" gives ".".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

FollowedPath followLinks(const std::string& path) {
    FollowedPath result;
    result.path = path;
    for (int links = 0;; ++links) {
        struct stat link;
        if (::lstat(result.path.c_str(), &link) != 0) {
            if (errno != ENOENT) result.error = errno;
            return result;
        }
        if (!S_ISLNK(link.st_mode)) return result;
        // Only links followed are counted, so the 41st link in a chain gives ELOOP.
        if (links == maxLinks) {
            result.error = ELOOP;
            return result;
        }
        std::string folder = folderOf(result.path);
        struct stat dir;
        if (::stat(folder.c_str(), &dir) != 0) {
            result.error = errno;
            return result;
        }
        bool shared = (dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH);
        if (shared && link.st_uid != ::geteuid() && link.st_uid != dir.st_uid) {
            result.error = EACCES;
            return result;
        }
        // A link's st_size is its target's length, but some file systems report 0, so 255 is
        // tried. The extra byte lets a full read show that the target is longer than expected.
        std::vector<char> target(size_t(link.st_size > 0 ? link.st_size : 255) + 1);
        ssize_t n = ::readlink(result.path.c_str(), target.data(), target.size());
        if (n < 0) {
            result.error = errno;
            return result;
        }
        if (size_t(n) == target.size()) { // grew since lstat: read again
            // The link is looked at again and its size taken afresh; the decrement keeps this
            // retry from counting as a followed link.
            --links;
            continue;
        }
        std::string to(target.data(), size_t(n));
        if (to.empty()) {
            result.error = ENOENT;
            return result;
        }
        // Example: "/tmp/a" pointing to "b" gives "/tmp/b"; in "/", the empty prefix gives "/x"
        // rather than "//x".
        result.path = to.front() == '/' ? to : (folder == "/" ? "" : folder) + "/" + to;
        result.viaLink = true;
    }
}

} // namespace safefile
