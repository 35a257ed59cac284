#pragma once
// The file primitives that the file helpers of files.cpp are written over, as one table of
// function pointers: files_posix.cpp fills it with the POSIX calls, files_windows.cpp with
// the wide-character Windows API. The program always uses the real table; a test replaces
// some entries for a scope to make them fail on demand (a short write, a full disk, a
// refused access), which permission bits cannot do for a process running as root, and the
// same on both systems.
//
// Each primitive returns 0 or the system's error code (errno, or GetLastError's value) or
// one of the codes below; reason_of tells what the code means.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "file_failures.h"

namespace norvique {

// A descriptor, or a HANDLE.
using NativeFile = std::intptr_t;
inline constexpr NativeFile kNoFile = -1;

using SystemError = long long;

// Not system error codes: what the file helpers find out themselves.
inline constexpr SystemError kDanglingLink = -1; // a symbolic link to nothing
inline constexpr SystemError kIsFolder = -2;
inline constexpr SystemError kNotRegular = -3; // a FIFO, a device, a console, a pipe
inline constexpr SystemError kTooLarge = -4;
inline constexpr SystemError kNoMemory = -5;
inline constexpr SystemError kBusy = -6; // a lock kept for seconds
inline constexpr SystemError kExists = -7;
inline constexpr SystemError kRefused = -8;      // a link another user made
inline constexpr SystemError kTooManyLinks = -9; // more links in a row than the kernel follows

// What a code stands for: one of those above, or the system's (system_reason_of, in
// files_posix.cpp and files_windows.cpp).
FileReason reason_of(SystemError error);
FileReason system_reason_of(SystemError error);

enum class FileKind { regular, folder, link, other };

// What a name is, as lstat tells it: the link itself for a symbolic link. Owner, group and
// mode are the POSIX ones (0 on Windows).
struct FileStatus {
    FileKind kind = FileKind::regular;
    std::uint32_t mode = 0; // the permission bits
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    bool owned_by_user = true; // the effective user's own file
};

// A symbolic link as opened itself: whose it is and where it points.
struct LinkStatus {
    bool is_link = false; // false: replaced by something else meanwhile
    bool owned_by_user = false;
    bool owned_by_root = false;
    std::filesystem::path target;
};

enum class OpenMode {
    read,       // an existing file
    write,      // an existing file
    read_write, // an existing file
    append,     // an existing file, every write at its end
    create_new, // a new file for writing, failing with kExists when the name is taken
};

enum class Origin { start, current, end };

struct SystemCalls {
    // Nothing by that name: an error whose reason is FileReason::absent.
    SystemError (*status)(const std::filesystem::path& path, FileStatus& status);
    SystemError (*read_link)(const std::filesystem::path& path, LinkStatus& link);
    // Follows no symbolic link in the last part of the name (fails as too_many_links).
    SystemError (*open)(const std::filesystem::path& path, OpenMode mode, NativeFile& file);
    // 0 for a file on a disk, else kIsFolder or kNotRegular.
    SystemError (*check_regular)(NativeFile file);
    SystemError (*size)(NativeFile file, std::uint64_t& size);
    // `got` is 0 at the end of the file.
    SystemError (*read)(NativeFile file, char* buffer, std::size_t size, std::size_t& got);
    // `done` may be short of `size`, never 0.
    SystemError (*write)(NativeFile file, const char* bytes, std::size_t size, std::size_t& done);
    SystemError (*seek)(NativeFile file, std::uint64_t offset, Origin origin,
                        std::uint64_t& position);
    SystemError (*truncate)(NativeFile file, std::uint64_t size);
    SystemError (*flush)(NativeFile file);
    SystemError (*close)(NativeFile file);
    // Takes the file's exclusive lock without waiting: `taken` is false while another holder
    // has it, true once held or where the file system has no such locks.
    SystemError (*try_lock)(NativeFile file, bool& taken);
    // A new file next to `target`, named as leftover_temporaries.h says.
    SystemError (*create_temporary)(const std::filesystem::path& target,
                                    std::filesystem::path& name, NativeFile& file);
    // The owner and group of the file it replaces (POSIX; nothing to do on Windows).
    SystemError (*set_owner)(NativeFile file, const FileStatus& replaced);
    // The permission bits of the file it replaces, or those of a new file when `replaced` is
    // null (POSIX; nothing to do on Windows).
    SystemError (*set_mode)(NativeFile file, const FileStatus* replaced);
    // Whether the effective user may write the file itself (a read-only file is refused).
    SystemError (*may_write)(const std::filesystem::path& path);
    // Replaces `to` by `from`.
    SystemError (*rename)(const std::filesystem::path& from, const std::filesystem::path& to);
    // Gives `from` the name `to` only where nothing has that name (kExists otherwise); the
    // name `from` is gone afterwards.
    SystemError (*place)(const std::filesystem::path& from, const std::filesystem::path& to);
    SystemError (*remove)(const std::filesystem::path& path);
    // The folder's entries reach the disk (a rename is then lasting).
    void (*sync_folder)(const std::filesystem::path& folder);
    // The lock of a folder, waited for a few seconds (kBusy then): `held` is what unlock
    // releases, kNoFile where the folder can have none.
    SystemError (*lock_folder)(const std::filesystem::path& folder, NativeFile& held);
    void (*unlock_folder)(NativeFile held);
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

// Waits for the exclusive lock of `file` (try_lock), for a few seconds at most: our own
// holders keep it for one short file operation, and a program that keeps it longer must not
// freeze the window. 0 once held, else kBusy.
SystemError wait_for_lock(NativeFile file);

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
