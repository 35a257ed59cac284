#pragma once
// The system calls that the file helpers go through, as one table of function pointers.
// The program always uses the real calls; a test replaces some of them for a scope to make
// them fail on demand (a short write, a full disk, a refused access), which permission bits
// cannot do for a process running as root.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace norvique {

struct SystemCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*read)(int fd, void* buffer, std::size_t size);
    ssize_t (*write)(int fd, const void* buffer, std::size_t size);
    int (*fstat)(int fd, struct stat* info);
    int (*stat)(const char* path, struct stat* info);
    int (*lstat)(const char* path, struct stat* info);
    int (*fchmod)(int fd, mode_t mode);
    int (*fsync)(int fd);
    int (*ftruncate)(int fd, off_t size);
    int (*close)(int fd);
    int (*mkostemp)(char* pattern, int flags);
    int (*rename)(const char* from, const char* to);
    int (*link)(const char* from, const char* to);
    int (*unlink)(const char* path);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    // Whether the effective user may access the file so (faccessat with AT_EACCESS).
    int (*access)(const char* path, int mode);
    int (*flock)(int fd, int operation);
    ssize_t (*readlinkat)(int folder_fd, const char* path, char* buffer, std::size_t size);
};

// The calls of the operating system.
extern const SystemCalls kRealSystemCalls;

namespace detail {
extern const SystemCalls* active_system_calls;
}

// The table in use.
inline const SystemCalls& system_calls() {
    return *detail::active_system_calls;
}

// Puts `calls` in use until the end of the scope, then the table that was in use before.
// `calls` must outlive the object. Not for use while another thread does file operations.
class ReplacedSystemCalls {
public:
    explicit ReplacedSystemCalls(const SystemCalls& calls);
    ~ReplacedSystemCalls();
    ReplacedSystemCalls(const ReplacedSystemCalls&) = delete;
    ReplacedSystemCalls& operator=(const ReplacedSystemCalls&) = delete;

private:
    const SystemCalls* previous_;
};

} // namespace norvique
