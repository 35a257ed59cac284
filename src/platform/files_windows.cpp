// The file primitives of system_calls.h on Windows: the wide-character API throughout (a
// std::filesystem::path is UTF-16 there), so a folder named "Comptabilité 2026" works
// whatever the ANSI code page. The rules that use them are in files.cpp.

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <random>
#include <system_error>

#include "files.h"
#include "leftover_temporaries.h"
#include "system_calls.h"

namespace norvique {

FileReason system_reason_of(SystemError error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return FileReason::refused;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return FileReason::absent;
    case ERROR_INVALID_NAME:
    case ERROR_DIRECTORY:
    case ERROR_BAD_PATHNAME:
        return FileReason::bad_path;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FileReason::disk_full;
    case ERROR_NOT_ENOUGH_QUOTA:
        return FileReason::quota;
    case ERROR_WRITE_PROTECT:
        return FileReason::read_only_medium;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_IO_DEVICE:
        return FileReason::io_error;
    case ERROR_FILENAME_EXCED_RANGE:
        return FileReason::name_too_long;
    case ERROR_TOO_MANY_OPEN_FILES:
        return FileReason::too_many_open;
    case ERROR_FILE_TOO_LARGE:
        return FileReason::too_large;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return FileReason::out_of_memory;
    // Another program opened the file without sharing it, or locked the bytes asked for.
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return FileReason::locked;
    case ERROR_BUSY:
        return FileReason::busy;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return FileReason::exists;
    default:
        return FileReason::other;
    }
}

std::string_view platform_line_end() {
    return "\r\n";
}

namespace {

// A handle opened to append is told by its lowest bit, which no handle has (they are
// multiples of 4) and which is cleared again before any call sees it: its writes then go to
// the end of the file, wherever another program's appends have put it.
constexpr NativeFile kAppending = 1;

HANDLE handle_of(NativeFile file) {
    return reinterpret_cast<HANDLE>(file & ~kAppending);
}

bool is_appending(NativeFile file) {
    return (file & kAppending) != 0;
}

NativeFile file_of(HANDLE handle) {
    return reinterpret_cast<NativeFile>(handle);
}

// 0 when the call succeeded, else the system's error.
SystemError outcome(BOOL done) {
    return done != 0 ? 0 : static_cast<SystemError>(::GetLastError());
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Other programs (Notepad, a second window, an indexer) may read, write and rename the
// file while we hold it, as they could on the other systems.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE open_file(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    return ::CreateFileW(path.c_str(), access, kShareAll, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool is_folder(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Whether the folder is not there: its last name is missing, or a folder on its way is.
bool folder_is_absent(const std::filesystem::path& folder) {
    if (::GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) {
        return true;
    }
    const std::filesystem::path parent = folder.parent_path();
    return error == ERROR_PATH_NOT_FOUND && parent != folder && folder_is_absent(parent);
}

// Windows says "path not found" for a missing folder on the way, but also for a file
// standing where a folder should be and for a name beyond the path limit (in a program
// that Windows holds to it): those two are no absence, and must not read as "no file yet".
SystemError path_error(const std::filesystem::path& path, DWORD error) {
    if (error != ERROR_PATH_NOT_FOUND) {
        return error;
    }
    std::error_code failed;
    std::filesystem::path full = std::filesystem::absolute(path, failed);
    if (failed) {
        full = path;
    }
    if (folder_is_absent(full.parent_path())) {
        return error;
    }
    return full.native().size() >= MAX_PATH ? ERROR_FILENAME_EXCED_RANGE : ERROR_BAD_PATHNAME;
}

// The error of an open that failed: a folder is named as such (Windows says only "access
// denied" for one).
SystemError open_error(const std::filesystem::path& path) {
    const DWORD error = ::GetLastError();
    return error == ERROR_ACCESS_DENIED && is_folder(path) ? kIsFolder : path_error(path, error);
}

// Only files on a disk are ours to read or write: a console, a pipe or a device named like
// the file is refused before anything is read or written.
SystemError check_regular(NativeFile file) {
    const HANDLE handle = handle_of(file);
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
        return kNotRegular;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileInformationByHandle(handle, &info) == 0) {
        return ::GetLastError();
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return kIsFolder;
    }
    return 0;
}

SystemError status(const std::filesystem::path& path, FileStatus& found) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return path_error(path, ::GetLastError());
    }
    found.kind =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::folder : FileKind::regular;
    return 0;
}

// status never tells a link: the names are written as they are.
SystemError read_link(const std::filesystem::path&, LinkStatus& link) {
    link.is_link = false;
    return 0;
}

SystemError open_named(const std::filesystem::path& path, OpenMode mode, NativeFile& file) {
    DWORD access = GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    switch (mode) {
    case OpenMode::read:
        access = GENERIC_READ;
        break;
    case OpenMode::read_write:
        access = GENERIC_READ | GENERIC_WRITE;
        break;
    case OpenMode::write:
    case OpenMode::append:
        break;
    case OpenMode::create_new:
        disposition = CREATE_NEW;
        break;
    }
    const HANDLE handle = open_file(path, access, disposition);
    if (handle == INVALID_HANDLE_VALUE) {
        const SystemError error = open_error(path);
        // A folder by that name takes the name as much as a file.
        return mode == OpenMode::create_new && error == kIsFolder ? ERROR_ALREADY_EXISTS : error;
    }
    file = file_of(handle) | (mode == OpenMode::append ? kAppending : 0);
    return 0;
}

SystemError size_of(NativeFile file, std::uint64_t& size) {
    LARGE_INTEGER found{};
    if (::GetFileSizeEx(handle_of(file), &found) == 0) {
        return ::GetLastError();
    }
    size = static_cast<std::uint64_t>(found.QuadPart);
    return 0;
}

// At most 1 GiB a call: the counts are 32 bits wide.
DWORD chunk_of(std::size_t size) {
    return static_cast<DWORD>(std::min<std::size_t>(size, 1 << 30));
}

SystemError read_some(NativeFile file, char* buffer, std::size_t size, std::size_t& got) {
    DWORD done = 0;
    if (::ReadFile(handle_of(file), buffer, chunk_of(size), &done, nullptr) == 0) {
        return ::GetLastError();
    }
    got = done;
    return 0;
}

SystemError write_some(NativeFile file, const char* bytes, std::size_t size, std::size_t& done) {
    DWORD written = 0;
    // Both offsets all ones: at the end of the file, as a handle opened for appending only
    // would write (which could not cut a failed append back).
    OVERLAPPED at_end{};
    at_end.Offset = 0xFFFFFFFF;
    at_end.OffsetHigh = 0xFFFFFFFF;
    if (::WriteFile(handle_of(file), bytes, chunk_of(size), &written,
                    is_appending(file) ? &at_end : nullptr) == 0) {
        return ::GetLastError();
    }
    if (written == 0) {
        return ERROR_WRITE_FAULT;
    }
    done = written;
    return 0;
}

SystemError seek(NativeFile file, std::uint64_t offset, Origin origin, std::uint64_t& position) {
    const DWORD method = origin == Origin::start ? FILE_BEGIN
                         : origin == Origin::end ? FILE_END
                                                 : FILE_CURRENT;
    LARGE_INTEGER distance{};
    distance.QuadPart = static_cast<LONGLONG>(offset);
    LARGE_INTEGER at{};
    if (::SetFilePointerEx(handle_of(file), distance, &at, method) == 0) {
        return ::GetLastError();
    }
    position = static_cast<std::uint64_t>(at.QuadPart);
    return 0;
}

SystemError truncate_to(NativeFile file, std::uint64_t size) {
    std::uint64_t position = 0;
    if (const SystemError error = seek(file, size, Origin::start, position)) {
        return error;
    }
    return outcome(::SetEndOfFile(handle_of(file)));
}

SystemError flush(NativeFile file) {
    return outcome(::FlushFileBuffers(handle_of(file)));
}

SystemError close_file(NativeFile file) {
    return outcome(::CloseHandle(handle_of(file)));
}

// The lock of an append or a truncation is one byte far past any real content: Windows
// locks are mandatory, and a lock on the content itself would stop every other reader.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

SystemError try_lock(NativeFile file, bool& taken) {
    OVERLAPPED where{};
    where.OffsetHigh = kLockOffsetHigh;
    // Released when the handle is closed. Another error than a held lock: no locks here.
    taken = ::LockFileEx(handle_of(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1,
                         0, &where) != 0 ||
            ::GetLastError() != ERROR_LOCK_VIOLATION;
    return 0;
}

// ".VARIABLES.TXT.norvique-tmp-" plus six letters or digits, next to the file: the name
// that remove_leftover_temporaries knows again (leftover_temporaries.h).
std::filesystem::path temporary_name(const std::filesystem::path& target) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static thread_local std::mt19937 random(std::random_device{}());
    std::wstring name = temporary_name_prefix<wchar_t>(target.filename().native());
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
    for (std::size_t i = 0; i < kTemporarySuffixLength; ++i) {
        name += static_cast<wchar_t>(kLetters[pick(random)]);
    }
    return folder_of(target) / name;
}

SystemError create_temporary(const std::filesystem::path& target, std::filesystem::path& name,
                             NativeFile& file) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = temporary_name(target);
        const HANDLE handle = open_file(candidate, GENERIC_WRITE, CREATE_NEW);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            return error;
        }
        name = std::move(candidate);
        file = file_of(handle);
        return 0;
    }
    return ERROR_FILE_EXISTS;
}

// The replacing file gets the folder's inherited permissions, which is what a file saved by
// Notepad gets too.
SystemError set_owner(NativeFile, const FileStatus&) {
    return 0;
}

SystemError set_mode(NativeFile, const FileStatus*) {
    return 0;
}

// A read-only file is refused and left as it is; else the file's own permissions are asked
// by opening it for writing.
SystemError may_write(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    const HANDLE probe = open_file(path, GENERIC_WRITE, OPEN_EXISTING);
    if (probe == INVALID_HANDLE_VALUE) {
        return open_error(path);
    }
    const SystemError refused = check_regular(file_of(probe));
    ::CloseHandle(probe);
    return refused;
}

// An indexer or a virus scanner may hold a file for a moment; a rename is tried again
// for up to a second before it counts as refused.
SystemError move_file(const std::filesystem::path& from, const std::filesystem::path& to,
                      DWORD flags) {
    for (int attempt = 0;; ++attempt) {
        if (::MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH) != 0) {
            return 0;
        }
        const DWORD error = ::GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt >= 100) {
            return error;
        }
        ::Sleep(10);
    }
}

SystemError rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    return move_file(from, to, MOVEFILE_REPLACE_EXISTING);
}

// A rename without replacing fails where the name is taken, whatever appeared there
// meanwhile.
SystemError place(const std::filesystem::path& from, const std::filesystem::path& to) {
    return move_file(from, to, 0);
}

SystemError remove_file(const std::filesystem::path& path) {
    return outcome(::DeleteFileW(path.c_str()));
}

// The renames are written through (MOVEFILE_WRITE_THROUGH).
void sync_folder(const std::filesystem::path&) {}

// The folder lock is a named mutex, named after the folder's identity: its volume's serial
// number and its index on that volume, which every spelling of the folder shares (a short
// name, a "\\?\" path, another case, a mapped drive). In the global namespace, so that
// the sessions of other users on the machine are kept out too. Windows locks no folder, and
// a lock file would be one more file in the user's folder. A window that ends while holding
// it leaves it abandoned, which the next one takes.
std::optional<std::wstring> lock_name(const std::filesystem::path& folder) {
    const HANDLE handle = ::CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return std::nullopt;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    if (!known) {
        return std::nullopt;
    }
    wchar_t name[80];
    std::swprintf(name, std::size(name), L"norvique-folder-%08lx-%08lx%08lx",
                  static_cast<unsigned long>(info.dwVolumeSerialNumber),
                  static_cast<unsigned long>(info.nFileIndexHigh),
                  static_cast<unsigned long>(info.nFileIndexLow));
    return std::wstring(name);
}

SystemError lock_folder(const std::filesystem::path& folder, NativeFile& held) {
    const std::optional<std::wstring> name = lock_name(folder);
    if (!name) {
        return 0; // a folder we cannot open: go on as a single window would
    }
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, (L"Global\\" + *name).c_str());
    if (mutex == nullptr) {
        // Where the global namespace is closed to the program (a sandbox): the session's.
        mutex = ::CreateMutexW(nullptr, FALSE, (L"Local\\" + *name).c_str());
    }
    if (mutex == nullptr) {
        return 0;
    }
    const DWORD waited = ::WaitForSingleObject(mutex, 3000);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        ::CloseHandle(mutex);
        return kBusy;
    }
    held = file_of(mutex);
    return 0;
}

void unlock_folder(NativeFile held) {
    ::ReleaseMutex(handle_of(held));
    ::CloseHandle(handle_of(held));
}

} // namespace

constinit const SystemCalls kRealSystemCalls = {
    status,           read_link,   open_named,  check_regular, size_of,     read_some,
    write_some,       seek,        truncate_to, flush,         close_file,  try_lock,
    create_temporary, set_owner,   set_mode,    may_write,     rename_file, place,
    remove_file,      sync_folder, lock_folder, unlock_folder,
};

} // namespace norvique
