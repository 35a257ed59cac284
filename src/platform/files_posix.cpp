// The file primitives of system_calls.h on POSIX systems: each is one system call or a few,
// the rules that use them are in files.cpp.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "files.h"
#include "leftover_temporaries.h"
#include "system_calls.h"

namespace norvique {

FileReason system_reason_of(SystemError error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return FileReason::refused;
    case ENOENT:
        return FileReason::absent;
    case EEXIST:
        return FileReason::exists;
    case ENOTDIR:
        return FileReason::bad_path;
    case ENOSPC:
        return FileReason::disk_full;
    case EDQUOT:
        return FileReason::quota;
    case EROFS:
        return FileReason::read_only_medium;
    case EIO:
        return FileReason::io_error;
    case ENAMETOOLONG:
        return FileReason::name_too_long;
    case ELOOP:
        return FileReason::too_many_links;
    case EMFILE:
    case ENFILE:
        return FileReason::too_many_open;
    case EFBIG:
        return FileReason::too_large;
    case ENOMEM:
        return FileReason::out_of_memory;
    case EBUSY:
    case ETXTBSY:
        return FileReason::busy;
    // A lease or a mandatory lock of another program (O_NONBLOCK says so at once).
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
        return FileReason::locked;
    case ENXIO:
        return FileReason::not_regular;
    case EISDIR:
        return FileReason::is_folder;
    default:
        return FileReason::other;
    }
}

std::string_view platform_line_end() {
    return "\n";
}

namespace {

int fd_of(NativeFile file) {
    return static_cast<int>(file);
}

// 0 when the call succeeded, else errno.
SystemError outcome(int result) {
    return result == 0 ? 0 : errno;
}

// O_NONBLOCK keeps a FIFO or device named like our file from blocking the window; regular
// files ignore it.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// A read follows symbolic links; a write follows them only as files.cpp decides, one by one.
int flags_of(OpenMode mode) {
    switch (mode) {
    case OpenMode::read:
        return O_RDONLY;
    case OpenMode::write:
        return O_WRONLY | O_NOFOLLOW;
    case OpenMode::read_write:
        return O_RDWR | O_NOFOLLOW;
    case OpenMode::append:
        return O_WRONLY | O_APPEND | O_NOFOLLOW;
    case OpenMode::create_new:
        return O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW;
    }
    return O_RDONLY;
}

FileKind kind_of(mode_t mode) {
    if (S_ISREG(mode)) {
        return FileKind::regular;
    }
    if (S_ISDIR(mode)) {
        return FileKind::folder;
    }
    return S_ISLNK(mode) ? FileKind::link : FileKind::other;
}

SystemError status(const std::filesystem::path& path, FileStatus& found) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return errno;
    }
    found.kind = kind_of(info.st_mode);
    found.mode = info.st_mode & 07777;
    found.owner = info.st_uid;
    found.group = info.st_gid;
    found.owned_by_user = info.st_uid == ::geteuid();
    return 0;
}

SystemError read_link(const std::filesystem::path& path, LinkStatus& link) {
    const int fd = ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    struct stat info {};
    SystemError error = outcome(::fstat(fd, &info));
    link.is_link = error == 0 && S_ISLNK(info.st_mode);
    if (link.is_link) {
        link.owned_by_user = info.st_uid == ::geteuid();
        link.owned_by_root = info.st_uid == 0;
        char text[PATH_MAX];
        const ssize_t length = ::readlinkat(fd, "", text, sizeof text);
        if (length < 0) {
            error = errno;
        } else if (static_cast<std::size_t>(length) == sizeof text) {
            error = ENAMETOOLONG;
        } else {
            link.target = std::string(text, static_cast<std::size_t>(length));
        }
    }
    ::close(fd);
    return error;
}

SystemError open_file(const std::filesystem::path& path, OpenMode mode, NativeFile& file) {
    const int fd = ::open(path.c_str(), flags_of(mode) | kOpenFlags, 0666);
    if (fd < 0) {
        return errno;
    }
    file = fd;
    return 0;
}

// Only regular files are ours to read or write: a folder, a FIFO or a device named like the
// file is refused before anything is read or written.
SystemError check_regular(NativeFile file) {
    struct stat info {};
    if (::fstat(fd_of(file), &info) != 0) {
        return errno;
    }
    if (S_ISDIR(info.st_mode)) {
        return kIsFolder;
    }
    return S_ISREG(info.st_mode) ? 0 : kNotRegular;
}

SystemError size_of(NativeFile file, std::uint64_t& size) {
    struct stat info {};
    if (::fstat(fd_of(file), &info) != 0) {
        return errno;
    }
    size = static_cast<std::uint64_t>(info.st_size > 0 ? info.st_size : 0);
    return 0;
}

SystemError read_some(NativeFile file, char* buffer, std::size_t size, std::size_t& got) {
    for (;;) {
        const ssize_t done = ::read(fd_of(file), buffer, size);
        if (done >= 0) {
            got = static_cast<std::size_t>(done);
            return 0;
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

SystemError write_some(NativeFile file, const char* bytes, std::size_t size, std::size_t& done) {
    for (;;) {
        const ssize_t written = ::write(fd_of(file), bytes, size);
        if (written > 0) {
            done = static_cast<std::size_t>(written);
            return 0;
        }
        if (written == 0) {
            return EIO; // nothing written where bytes were asked for: no use in asking again
        }
        if (errno != EINTR) {
            return errno;
        }
    }
}

SystemError seek(NativeFile file, std::uint64_t offset, Origin origin, std::uint64_t& position) {
    const int whence = origin == Origin::start ? SEEK_SET
                       : origin == Origin::end ? SEEK_END
                                               : SEEK_CUR;
    const off_t at = ::lseek(fd_of(file), static_cast<off_t>(offset), whence);
    if (at < 0) {
        return errno;
    }
    position = static_cast<std::uint64_t>(at);
    return 0;
}

SystemError truncate_to(NativeFile file, std::uint64_t size) {
    return outcome(::ftruncate(fd_of(file), static_cast<off_t>(size)));
}

SystemError flush(NativeFile file) {
    return outcome(::fsync(fd_of(file)));
}

SystemError close_file(NativeFile file) {
    return outcome(::close(fd_of(file)));
}

SystemError try_lock(NativeFile file, bool& taken) {
    for (;;) {
        if (::flock(fd_of(file), LOCK_EX | LOCK_NB) == 0) {
            taken = true;
            return 0;
        }
        if (errno != EINTR) {
            break;
        }
    }
    // No locks here (ENOLCK, EINVAL, ...): as good as held.
    taken = errno != EWOULDBLOCK;
    return 0;
}

SystemError create_temporary(const std::filesystem::path& target, std::filesystem::path& name,
                             NativeFile& file) {
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string pattern =
        (folder / temporary_name_prefix<char>(target.filename().string())).string() + "XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    name = std::move(pattern);
    file = fd;
    return 0;
}

SystemError set_owner(NativeFile file, const FileStatus& replaced) {
    return outcome(::fchown(fd_of(file), replaced.owner, replaced.group));
}

// The permission bits a newly created file gets under the current umask.
mode_t default_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

SystemError set_mode(NativeFile file, const FileStatus* replaced) {
    const mode_t mode = replaced != nullptr ? replaced->mode : default_file_mode();
    return outcome(::fchmod(fd_of(file), mode));
}

SystemError may_write(const std::filesystem::path& path) {
    return outcome(::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS));
}

SystemError rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    return outcome(::rename(from.c_str(), to.c_str()));
}

// A hard link fails where the name is taken, whatever appeared there meanwhile.
SystemError place(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    ::unlink(from.c_str());
    return 0;
}

SystemError remove_file(const std::filesystem::path& path) {
    return outcome(::unlink(path.c_str()));
}

void sync_folder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

SystemError lock_folder(const std::filesystem::path& folder, NativeFile& held) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return 0; // a folder we may not list: go on as a single window would
    }
    if (const SystemError error = wait_for_lock(fd)) {
        ::close(fd);
        return error;
    }
    held = fd;
    return 0;
}

void unlock_folder(NativeFile held) {
    ::close(fd_of(held)); // closing the last descriptor releases the lock
}

} // namespace

constinit const SystemCalls kRealSystemCalls = {
    status,           read_link,   open_file,   check_regular, size_of,     read_some,
    write_some,       seek,        truncate_to, flush,         close_file,  try_lock,
    create_temporary, set_owner,   set_mode,    may_write,     rename_file, place,
    remove_file,      sync_folder, lock_folder, unlock_folder,
};

} // namespace norvique
