#pragma once

// The writer's system calls, each through the fault seam of system_calls.h.

#include <sys/types.h>

namespace safefile::sys {

int open(const char* path, int flags, mode_t mode = 0);
ssize_t write(int fd, const void* data, size_t count);
ssize_t pwrite(int fd, const void* data, size_t count, off_t offset);
int fsync(int fd);
int rename(const char* from, const char* to);
int link(const char* from, const char* to);
int fchmod(int fd, mode_t mode);
int fchown(int fd, uid_t uid, gid_t gid);
int ftruncate(int fd, off_t length);
int unlink(const char* path);
int fsetxattr(int fd, const char* name, const void* value, size_t size);

} // namespace safefile::sys
