#pragma once
// System calls that fail on demand while the object lives; every call not told to fail is
// the real one. One object at a time. Opens of folders (O_DIRECTORY: a lock, a flush of the
// folder's entries) are not counted as opens.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "system_calls.h"

namespace norvique {

class FailingSystemCalls {
public:
    enum class Call {
        open,
        read,
        write,
        fchmod,
        fchown,
        fsync,
        close,
        mkostemp,
        rename,
        unlink,
        count
    };

    FailingSystemCalls() : replaced_(install()) {}
    ~FailingSystemCalls() { state() = {}; }
    FailingSystemCalls(const FailingSystemCalls&) = delete;
    FailingSystemCalls& operator=(const FailingSystemCalls&) = delete;

    // The call after `skip` successful ones fails with `error`; those after it succeed.
    void fail(Call call, int error, int skip = 0) {
        state().plans[static_cast<std::size_t>(call)] = Plan{skip, error};
    }

    // Writes let `bytes` more bytes through in all, the last of them in a short write, then
    // fail with `error`.
    void fail_writes_after(std::size_t bytes, int error) {
        state().write_budget = bytes;
        state().write_error = error;
        state().write_failures_left.reset();
    }

    // The same, but only one write fails: those after it succeed again, as when some space
    // was freed meanwhile.
    void fail_one_write_after(std::size_t bytes, int error) {
        fail_writes_after(bytes, error);
        state().write_failures_left = 1;
    }

    // Runs `action` once, at the start of the next write(), before any of its bytes: what
    // another writer does between this one's open and its write.
    void before_next_write(std::function<void()> action) {
        state().before_write = std::move(action);
    }

    // The effective user is refused writing to this file, as by its permission bits (which
    // do not bind root): opens for writing and access(W_OK) fail with EACCES.
    void refuse_writing_to(std::string path) { state().write_protected = std::move(path); }

    // The symbolic link at `path` is owned by `owner`, as lstat and fstat tell it: a link
    // that another user made, which only root could make for real.
    void link_owned_by(const std::string& path, uid_t owner) {
        struct stat info {};
        if (kRealSystemCalls.lstat(path.c_str(), &info) == 0) {
            state().foreign_link = ForeignLink{info.st_dev, info.st_ino, owner};
        }
    }

    // Bytes that reached a file through write() since the object was made.
    std::size_t bytes_written() const { return state().written; }

private:
    struct Plan {
        int skip = 0;
        int error = 0;
    };
    struct ForeignLink {
        dev_t device;
        ino_t inode;
        uid_t owner;
    };
    struct State {
        std::optional<Plan> plans[static_cast<std::size_t>(Call::count)];
        std::optional<std::size_t> write_budget;
        int write_error = 0;
        std::optional<int> write_failures_left; // nullopt: every write past the budget fails
        std::optional<ForeignLink> foreign_link;
        std::size_t written = 0;
        std::function<void()> before_write;
        std::optional<std::string> write_protected;
    };

    static bool write_protected(const char* path) {
        const std::optional<std::string>& protected_path = state().write_protected;
        return protected_path && *protected_path == path;
    }

    static State& state() {
        static State instance;
        return instance;
    }

    static void own_link(int done, struct stat* info) {
        const std::optional<ForeignLink>& link = state().foreign_link;
        if (done == 0 && link && info->st_dev == link->device && info->st_ino == link->inode) {
            info->st_uid = link->owner;
        }
    }

    // Whether this call of `call` is the one to fail; errno is then set.
    static bool failing(Call call) {
        std::optional<Plan>& plan = state().plans[static_cast<std::size_t>(call)];
        if (!plan) {
            return false;
        }
        if (plan->skip-- > 0) {
            return false;
        }
        errno = plan->error;
        plan.reset();
        return true;
    }

    static const SystemCalls& install() {
        static const SystemCalls calls = [] {
            SystemCalls c = kRealSystemCalls;
            c.open = [](const char* path, int flags, mode_t mode) {
                if ((flags & O_DIRECTORY) == 0 && failing(Call::open)) {
                    return -1;
                }
                if ((flags & O_ACCMODE) != O_RDONLY && write_protected(path)) {
                    errno = EACCES;
                    return -1;
                }
                return kRealSystemCalls.open(path, flags, mode);
            };
            c.access = [](const char* path, int mode) {
                if ((mode & W_OK) != 0 && write_protected(path)) {
                    errno = EACCES;
                    return -1;
                }
                return kRealSystemCalls.access(path, mode);
            };
            c.read = [](int fd, void* buffer, std::size_t size) -> ssize_t {
                return failing(Call::read) ? -1 : kRealSystemCalls.read(fd, buffer, size);
            };
            c.write = [](int fd, const void* buffer, std::size_t size) -> ssize_t {
                State& s = state();
                if (s.before_write) {
                    std::exchange(s.before_write, nullptr)();
                }
                if (failing(Call::write)) {
                    return -1;
                }
                if (s.write_budget) {
                    if (*s.write_budget == 0) {
                        if (s.write_failures_left && --*s.write_failures_left == 0) {
                            s.write_budget.reset();
                        }
                        errno = s.write_error;
                        return -1;
                    }
                    size = std::min(size, *s.write_budget);
                }
                const ssize_t written = kRealSystemCalls.write(fd, buffer, size);
                if (written > 0) {
                    s.written += static_cast<std::size_t>(written);
                    if (s.write_budget) {
                        *s.write_budget -= static_cast<std::size_t>(written);
                    }
                }
                return written;
            };
            c.lstat = [](const char* path, struct stat* info) {
                const int done = kRealSystemCalls.lstat(path, info);
                own_link(done, info);
                return done;
            };
            c.fstat = [](int fd, struct stat* info) {
                const int done = kRealSystemCalls.fstat(fd, info);
                own_link(done, info);
                return done;
            };
            c.fchmod = [](int fd, mode_t mode) {
                return failing(Call::fchmod) ? -1 : kRealSystemCalls.fchmod(fd, mode);
            };
            c.fchown = [](int fd, uid_t owner, gid_t group) {
                return failing(Call::fchown) ? -1 : kRealSystemCalls.fchown(fd, owner, group);
            };
            c.fsync = [](int fd) { return failing(Call::fsync) ? -1 : kRealSystemCalls.fsync(fd); };
            // Like Linux, a close that reports an error has still freed the descriptor.
            c.close = [](int fd) {
                if (failing(Call::close)) {
                    const int error = errno;
                    kRealSystemCalls.close(fd);
                    errno = error;
                    return -1;
                }
                return kRealSystemCalls.close(fd);
            };
            c.mkostemp = [](char* pattern, int flags) {
                return failing(Call::mkostemp) ? -1 : kRealSystemCalls.mkostemp(pattern, flags);
            };
            c.rename = [](const char* from, const char* to) {
                return failing(Call::rename) ? -1 : kRealSystemCalls.rename(from, to);
            };
            c.unlink = [](const char* path) {
                return failing(Call::unlink) ? -1 : kRealSystemCalls.unlink(path);
            };
            return c;
        }();
        state() = {};
        return calls;
    }

    ReplacedSystemCalls replaced_;
};

} // namespace norvique
