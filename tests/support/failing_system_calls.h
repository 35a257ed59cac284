#pragma once
// File primitives that fail on demand while the object lives; every call not told to fail is
// the real one. One object at a time. The calls are named by their POSIX names and their
// failures by errno values, on every system: on Windows the same failure is given as the
// system's own code for it (ENOSPC as ERROR_DISK_FULL, ...), so that a test says the same
// thing on both. Folders opened for a lock or a flush of their entries are not counted.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "system_calls.h"

namespace norvique {

class FailingSystemCalls {
public:
    // open: any file opened; fchmod, fchown: the bits and owner a new file gets; fsync: a
    // flush; mkostemp: a temporary file made; rename: a replacing rename; unlink: a removal.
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
        state().plans[static_cast<std::size_t>(call)] = Plan{skip, native(error)};
    }

    // Writes let `bytes` more bytes through in all, the last of them in a short write, then
    // fail with `error`.
    void fail_writes_after(std::size_t bytes, int error) {
        state().write_budget = bytes;
        state().write_error = native(error);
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
    // do not bind root): opens for writing and the question whether it may be written fail
    // with EACCES.
    void refuse_writing_to(const std::filesystem::path& path) { state().write_protected = path; }

#ifndef _WIN32
    // The symbolic link at `path` is owned by `owner`, as the link opened itself tells it: a
    // link that another user made, which only root could make for real.
    void link_owned_by(const std::string& path, uid_t owner) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0) {
            state().foreign_link = ForeignLink{info.st_dev, info.st_ino, owner};
        }
    }
#endif

    // Bytes that reached a file through write() since the object was made.
    std::size_t bytes_written() const {
        return state().written;
    }

private:
    struct Plan {
        int skip = 0;
        SystemError error = 0;
    };
#ifndef _WIN32
    struct ForeignLink {
        dev_t device;
        ino_t inode;
        uid_t owner;
    };
#endif
    struct State {
        std::optional<Plan> plans[static_cast<std::size_t>(Call::count)];
        std::optional<std::size_t> write_budget;
        SystemError write_error = 0;
        std::optional<int> write_failures_left; // nullopt: every write past the budget fails
#ifndef _WIN32
        std::optional<ForeignLink> foreign_link;
#endif
        std::size_t written = 0;
        std::function<void()> before_write;
        std::optional<std::filesystem::path> write_protected;
    };

    // The system's code for the failure an errno value names.
    static SystemError native(int error) {
#ifdef _WIN32
        switch (error) {
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENOSPC:
            return ERROR_DISK_FULL;
        case EIO:
            return ERROR_WRITE_FAULT;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case EEXIST:
            return ERROR_FILE_EXISTS;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EROFS:
            return ERROR_WRITE_PROTECT;
        case EBUSY:
            return ERROR_BUSY;
        case EAGAIN:
            return ERROR_SHARING_VIOLATION;
#ifdef EDQUOT
        case EDQUOT:
            return ERROR_NOT_ENOUGH_QUOTA;
#endif
        default:
            return ERROR_GEN_FAILURE;
        }
#else
        return error;
#endif
    }

    static bool write_protected(const std::filesystem::path& path) {
        const std::optional<std::filesystem::path>& protected_path = state().write_protected;
        return protected_path && *protected_path == path;
    }

    static State& state() {
        static State instance;
        return instance;
    }

    // The error this call of `call` is to fail with, else 0.
    static SystemError failing(Call call) {
        std::optional<Plan>& plan = state().plans[static_cast<std::size_t>(call)];
        if (!plan || plan->skip-- > 0) {
            return 0;
        }
        const SystemError error = plan->error;
        plan.reset();
        return error;
    }

    static const SystemCalls& real() {
        return kRealSystemCalls;
    }

    static const SystemCalls& install() {
        static const SystemCalls calls = [] {
            SystemCalls c = kRealSystemCalls;
            c.open = [](const std::filesystem::path& path, OpenMode mode, NativeFile& file) {
                if (const SystemError error = failing(Call::open)) {
                    return error;
                }
                if (mode != OpenMode::read && write_protected(path)) {
                    return native(EACCES);
                }
                return real().open(path, mode, file);
            };
            c.may_write = [](const std::filesystem::path& path) {
                return write_protected(path) ? native(EACCES) : real().may_write(path);
            };
            c.read = [](NativeFile file, char* buffer, std::size_t size, std::size_t& got) {
                if (const SystemError error = failing(Call::read)) {
                    return error;
                }
                return real().read(file, buffer, size, got);
            };
            c.write = [](NativeFile file, const char* bytes, std::size_t size,
                         std::size_t& done) -> SystemError {
                State& s = state();
                if (s.before_write) {
                    std::exchange(s.before_write, nullptr)();
                }
                if (const SystemError error = failing(Call::write)) {
                    return error;
                }
                if (s.write_budget) {
                    if (*s.write_budget == 0) {
                        if (s.write_failures_left && --*s.write_failures_left == 0) {
                            s.write_budget.reset();
                        }
                        return s.write_error;
                    }
                    size = std::min(size, *s.write_budget);
                }
                const SystemError error = real().write(file, bytes, size, done);
                if (error == 0) {
                    s.written += done;
                    if (s.write_budget) {
                        *s.write_budget -= done;
                    }
                }
                return error;
            };
#ifndef _WIN32
            c.read_link = [](const std::filesystem::path& path, LinkStatus& link) {
                const SystemError error = real().read_link(path, link);
                const std::optional<ForeignLink>& foreign = state().foreign_link;
                struct stat info {};
                if (error == 0 && link.is_link && foreign && ::lstat(path.c_str(), &info) == 0 &&
                    info.st_dev == foreign->device && info.st_ino == foreign->inode) {
                    link.owned_by_user = foreign->owner == ::geteuid();
                    link.owned_by_root = foreign->owner == 0;
                }
                return error;
            };
#endif
            c.set_mode = [](NativeFile file, const FileStatus* replaced) {
                if (const SystemError error = failing(Call::fchmod)) {
                    return error;
                }
                return real().set_mode(file, replaced);
            };
            c.set_owner = [](NativeFile file, const FileStatus& replaced) {
                if (const SystemError error = failing(Call::fchown)) {
                    return error;
                }
                return real().set_owner(file, replaced);
            };
            c.flush = [](NativeFile file) {
                if (const SystemError error = failing(Call::fsync)) {
                    return error;
                }
                return real().flush(file);
            };
            // Like Linux, a close that reports an error has still freed the descriptor.
            c.close = [](NativeFile file) {
                if (const SystemError error = failing(Call::close)) {
                    real().close(file);
                    return error;
                }
                return real().close(file);
            };
            c.create_temporary = [](const std::filesystem::path& target,
                                    std::filesystem::path& name, NativeFile& file) {
                if (const SystemError error = failing(Call::mkostemp)) {
                    return error;
                }
                return real().create_temporary(target, name, file);
            };
            c.rename = [](const std::filesystem::path& from, const std::filesystem::path& to) {
                if (const SystemError error = failing(Call::rename)) {
                    return error;
                }
                return real().rename(from, to);
            };
            c.remove = [](const std::filesystem::path& path) {
                if (const SystemError error = failing(Call::unlink)) {
                    return error;
                }
                return real().remove(path);
            };
            return c;
        }();
        state() = {};
        return calls;
    }

    ReplacedSystemCalls replaced_;
};

} // namespace norvique
