#include "system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace norvique {

constinit const SystemCalls kRealSystemCalls = {
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    [](int fd, void* buffer, std::size_t size) { return ::read(fd, buffer, size); },
    [](int fd, const void* buffer, std::size_t size) { return ::write(fd, buffer, size); },
    [](int fd, struct stat* info) { return ::fstat(fd, info); },
    [](const char* path, struct stat* info) { return ::stat(path, info); },
    [](const char* path, struct stat* info) { return ::lstat(path, info); },
    [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
    [](int fd) { return ::fsync(fd); },
    [](int fd, off_t size) { return ::ftruncate(fd, size); },
    [](int fd) { return ::close(fd); },
    [](char* pattern, int flags) { return ::mkostemp(pattern, flags); },
    [](const char* from, const char* to) { return ::rename(from, to); },
    [](const char* from, const char* to) { return ::link(from, to); },
    [](const char* path) { return ::unlink(path); },
    [](int fd, off_t offset, int whence) { return ::lseek(fd, offset, whence); },
    [](int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); },
    [](const char* path, int mode) { return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS); },
    [](int fd, int operation) { return ::flock(fd, operation); },
    [](int folder_fd, const char* path, char* buffer, std::size_t size) {
        return ::readlinkat(folder_fd, path, buffer, size);
    },
};

namespace detail {
constinit const SystemCalls* active_system_calls = &kRealSystemCalls;
}

ReplacedSystemCalls::ReplacedSystemCalls(const SystemCalls& calls)
    : previous_(detail::active_system_calls) {
    detail::active_system_calls = &calls;
}

ReplacedSystemCalls::~ReplacedSystemCalls() {
    detail::active_system_calls = previous_;
}

} // namespace norvique
