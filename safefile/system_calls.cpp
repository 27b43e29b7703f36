/*
 * Routes each of the writer's system calls through one check. When a fault hook is set and returns
 * a nonzero errno for the call's kind, the wrapper sets errno and returns -1 without making the
 * real call. Otherwise it calls the system function with the same arguments. setFaultHook replaces
 * the single process-wide hook.
 */
#include "safefile/system_calls.h"

#include "safefile/system_calls_internal.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace safefile {

namespace {
// One hook for the whole process, read without locking on every wrapped call.
FaultHook hook = nullptr;

// True, with errno set, when the hook says this call fails.
bool injected(Call call) {
    if (!hook) return false;
    int error = hook(call);
    // A hook returning 0 lets the call run and leaves errno as it was.
    if (error == 0) return false;
    errno = error;
    return true;
}
} // namespace

void setFaultHook(FaultHook aHook) {
    hook = aHook;
}

namespace sys {

int open(const char* path, int flags, mode_t mode) {
    return injected(Call::open) ? -1 : ::open(path, flags, mode);
}
ssize_t write(int fd, const void* data, size_t count) {
    return injected(Call::write) ? -1 : ::write(fd, data, count);
}
// Positioned writes count as Call::write too, so a skip count on writes counts both kinds.
ssize_t pwrite(int fd, const void* data, size_t count, off_t offset) {
    return injected(Call::write) ? -1 : ::pwrite(fd, data, count, offset);
}
int fsync(int fd) {
    return injected(Call::fsync) ? -1 : ::fsync(fd);
}
int rename(const char* from, const char* to) {
    return injected(Call::rename) ? -1 : ::rename(from, to);
}
int link(const char* from, const char* to) {
    return injected(Call::link) ? -1 : ::link(from, to);
}
int fchmod(int fd, mode_t mode) {
    return injected(Call::fchmod) ? -1 : ::fchmod(fd, mode);
}
int fchown(int fd, uid_t uid, gid_t gid) {
    return injected(Call::fchown) ? -1 : ::fchown(fd, uid, gid);
}
int ftruncate(int fd, off_t length) {
    return injected(Call::truncate) ? -1 : ::ftruncate(fd, length);
}
int unlink(const char* path) {
    return injected(Call::unlink) ? -1 : ::unlink(path);
}
int fsetxattr(int fd, const char* name, const void* value, size_t size) {
    // Flags 0: the attribute is created if absent or replaced if present.
    return injected(Call::setxattr) ? -1 : ::fsetxattr(fd, name, value, size, 0);
}

} // namespace sys
} // namespace safefile
