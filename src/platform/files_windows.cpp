// The file helpers of files.h on Windows: the wide-character API throughout (a
// std::filesystem::path is UTF-16 there), so a folder named "Comptabilité 2026" works
// whatever the ANSI code page.

#include "files.h"

#include <windows.h>

#include <algorithm>
#include <new>
#include <random>
#include <system_error>
#include <utility>

#include "file_failures.h"
#include "file_names.h"
#include "leftover_temporaries.h"

namespace norvique {

namespace {

// Owns one handle and closes it on every path out of an operation.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() {
        if (valid()) {
            ::CloseHandle(handle_);
        }
    }

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }

    // Closes now so that a late write error is not lost.
    bool close_now() { return ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0; }

private:
    HANDLE handle_;
};

// A temporary file that is removed unless the operation that made it succeeded.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!kept_) {
            ::DeleteFileW(path_.c_str());
        }
    }

    const std::filesystem::path& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

// Not a system error code: the name is a folder.
constexpr DWORD kIsFolder = 0xE0000001;
// Not a system error code: the name is a device or a pipe, not a file on a disk.
constexpr DWORD kNotRegular = 0xE0000002;

FileReason reason_of(DWORD error) {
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
    case kNotRegular:
        return FileReason::not_regular;
    case kIsFolder:
        return FileReason::is_folder;
    default:
        return FileReason::other;
    }
}

std::string failure(const std::filesystem::path& path, std::string_view action, DWORD error) {
    return file_failure(path, action, reason_of(error), error);
}

FileFailure detailed_failure(const std::filesystem::path& path, std::string_view action,
                             DWORD error) {
    return failed_file_operation(path, action, reason_of(error), error);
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

bool is_absence(DWORD error) {
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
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
DWORD path_error(const std::filesystem::path& path, DWORD error) {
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
DWORD open_error(const std::filesystem::path& path) {
    const DWORD error = ::GetLastError();
    return error == ERROR_ACCESS_DENIED && is_folder(path) ? kIsFolder : path_error(path, error);
}

// Only files on a disk are ours to read or write: a console, a pipe or a device named like
// the file is refused before anything is read or written.
std::optional<DWORD> refusal_of_non_regular(HANDLE handle) {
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
    return std::nullopt;
}

// `written`, when given, counts the bytes that reached the file, also on failure.
std::optional<DWORD> write_all(HANDLE handle, std::string_view bytes,
                               std::size_t* written = nullptr) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 30));
        DWORD done = 0;
        if (::WriteFile(handle, bytes.data(), chunk, &done, nullptr) == 0) {
            return ::GetLastError();
        }
        if (done == 0) {
            return ERROR_WRITE_FAULT;
        }
        bytes.remove_prefix(done);
        if (written != nullptr) {
            *written += done;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> position_of(HANDLE handle) {
    LARGE_INTEGER position{};
    if (::SetFilePointerEx(handle, LARGE_INTEGER{}, &position, FILE_CURRENT) == 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(position.QuadPart);
}

std::optional<std::uint64_t> size_of(HANDLE handle) {
    LARGE_INTEGER size{};
    if (::GetFileSizeEx(handle, &size) == 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool cut_at(HANDLE handle, std::uint64_t size) {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size);
    return ::SetFilePointerEx(handle, at, nullptr, FILE_BEGIN) != 0 && ::SetEndOfFile(handle) != 0;
}

// The lock of an append or a truncation is one byte far past any real content: Windows
// locks are mandatory, and a lock on the content itself would stop every other reader.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

// Waits for the exclusive lock, a few seconds at most (see the POSIX helpers): nullopt once
// held, or where the file system has no locks; else ERROR_BUSY.
std::optional<DWORD> lock_exclusively(HANDLE handle) {
    constexpr int kAttempts = 3000;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        OVERLAPPED where{};
        where.OffsetHigh = kLockOffsetHigh;
        if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                         &where) != 0) {
            return std::nullopt; // released when the handle is closed
        }
        if (::GetLastError() != ERROR_LOCK_VIOLATION) {
            return std::nullopt;
        }
        ::Sleep(1);
    }
    return ERROR_BUSY;
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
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

// A new file next to `target` holding the bytes, flushed to the disk. `temporary` names it
// from the moment it exists. The error of the step that failed, else nullopt.
std::optional<DWORD> write_temporary_next_to(const std::filesystem::path& target,
                                             std::string_view bytes,
                                             std::optional<TemporaryFile>& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path name = temporary_name(target);
        FileHandle file(open_file(name, GENERIC_WRITE, CREATE_NEW));
        if (!file.valid()) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
                continue;
            }
            return error;
        }
        temporary.emplace(std::move(name));
        if (auto error = write_all(file.get(), bytes)) {
            return error;
        }
        if (::FlushFileBuffers(file.get()) == 0 || !file.close_now()) {
            return ::GetLastError();
        }
        return std::nullopt;
    }
    return ERROR_FILE_EXISTS;
}

// An indexer or a virus scanner may hold a file for a moment; a rename is tried again
// for up to a second before it counts as refused.
bool move_file(const std::filesystem::path& from, const std::filesystem::path& to, DWORD flags) {
    for (int attempt = 0;; ++attempt) {
        if (::MoveFileExW(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH) != 0) {
            return true;
        }
        const DWORD error = ::GetLastError();
        if ((error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) || attempt >= 100) {
            ::SetLastError(error);
            return false;
        }
        ::Sleep(10);
    }
}

std::string too_large(const std::filesystem::path& path, std::string_view size,
                      std::uint64_t max_size) {
    return shown_file_name(path) + " est trop grand (" + std::string(size) +
           ") : la limite est de " + size_text(max_size);
}

using Creation = Expected<CreateOutcome, std::string>;

} // namespace

Expected<std::optional<std::string>, FileFailure>
read_file_if_present_detailed(const std::filesystem::path& path, std::uint64_t max_size) {
    using Content = Expected<std::optional<std::string>, FileFailure>;
    FileHandle file(open_file(path, GENERIC_READ, OPEN_EXISTING));
    if (!file.valid()) {
        const DWORD error = open_error(path);
        if (is_absence(error)) {
            return std::optional<std::string>();
        }
        return Content::failure(detailed_failure(path, kReading, error));
    }
    if (auto refused = refusal_of_non_regular(file.get())) {
        return Content::failure(detailed_failure(path, kReading, *refused));
    }
    const std::uint64_t announced = size_of(file.get()).value_or(0);
    if (announced > max_size) {
        return Content::failure({too_large(path, size_text(announced), max_size), false});
    }
    // One byte more than the size, so that a file that grew meanwhile is still read whole.
    std::string content;
    std::size_t used = 0;
    try {
        content.resize(static_cast<std::size_t>(announced) + 1);
    } catch (const std::bad_alloc&) {
        return Content::failure(detailed_failure(path, kReading, ERROR_NOT_ENOUGH_MEMORY));
    }
    const FileFailure grew_too_large{too_large(path, "plus de " + size_text(max_size), max_size),
                                     false};
    for (;;) {
        if (used == content.size()) {
            if (used > max_size) {
                return Content::failure(grew_too_large);
            }
            try {
                content.resize(std::min<std::uint64_t>(content.size() * 2, max_size + 1));
            } catch (const std::bad_alloc&) {
                return Content::failure(detailed_failure(path, kReading, ERROR_NOT_ENOUGH_MEMORY));
            }
        }
        DWORD got = 0;
        const DWORD wanted =
            static_cast<DWORD>(std::min<std::size_t>(content.size() - used, 1 << 30));
        if (::ReadFile(file.get(), content.data() + used, wanted, &got, nullptr) == 0) {
            return Content::failure(detailed_failure(path, kReading, ::GetLastError()));
        }
        if (got == 0) {
            break;
        }
        used += got;
    }
    if (used > max_size) {
        return Content::failure(grew_too_large);
    }
    content.resize(used);
    return std::optional<std::string>(std::move(content));
}

Expected<std::optional<std::string>, std::string>
read_file_if_present(const std::filesystem::path& path, std::uint64_t max_size) {
    using Content = Expected<std::optional<std::string>, std::string>;
    auto read = read_file_if_present_detailed(path, max_size);
    if (!read) {
        return Content::failure(std::move(read).error().description);
    }
    return std::move(read).value();
}

Expected<std::string, std::string> read_whole_file(const std::filesystem::path& path,
                                                   std::uint64_t max_size) {
    using Content = Expected<std::string, std::string>;
    auto read = read_file_if_present(path, max_size);
    if (!read) {
        return Content::failure(std::move(read).error());
    }
    if (!read.value()) {
        return Content::failure(failure(path, kReading, ERROR_FILE_NOT_FOUND));
    }
    return std::move(*read.value());
}

Status append_to_file(const std::filesystem::path& path, std::string_view bytes) {
    FileHandle file(open_file(path, GENERIC_WRITE, OPEN_ALWAYS));
    if (!file.valid()) {
        return failure(path, kWriting, open_error(path));
    }
    if (auto refused = refusal_of_non_regular(file.get())) {
        return failure(path, kWriting, *refused);
    }
    if (auto error = lock_exclusively(file.get())) {
        return failure(path, kWriting, *error);
    }
    // The end is taken under the lock: another window's append is then wholly before it.
    LARGE_INTEGER end{};
    if (::SetFilePointerEx(file.get(), LARGE_INTEGER{}, &end, FILE_END) == 0) {
        return failure(path, kWriting, ::GetLastError());
    }
    std::size_t written = 0;
    if (auto error = write_all(file.get(), bytes, &written)) {
        // A half-written entry is worse than none: cut off this append's bytes when they
        // are still the end of the file.
        const auto start = static_cast<std::uint64_t>(end.QuadPart);
        if (written > 0 && size_of(file.get()) == position_of(file.get()) &&
            position_of(file.get()) == start + written) {
            cut_at(file.get(), start);
        }
        return failure(path, kWriting, *error);
    }
    if (!file.close_now()) {
        return failure(path, kWriting, ::GetLastError());
    }
    return Done{};
}

Status truncate_file(const std::filesystem::path& path) {
    FileHandle file(open_file(path, GENERIC_WRITE, OPEN_ALWAYS));
    if (!file.valid()) {
        return failure(path, kWriting, open_error(path));
    }
    if (auto refused = refusal_of_non_regular(file.get())) {
        return failure(path, kWriting, *refused);
    }
    if (auto error = lock_exclusively(file.get())) {
        return failure(path, kWriting, *error);
    }
    if (!cut_at(file.get(), 0)) {
        return failure(path, kWriting, ::GetLastError());
    }
    if (!file.close_now()) {
        return failure(path, kWriting, ::GetLastError());
    }
    return Done{};
}

Status create_file_if_absent(const std::filesystem::path& path) {
    FileHandle file(open_file(path, GENERIC_WRITE, CREATE_NEW));
    if (!file.valid()) {
        const DWORD error = open_error(path);
        if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS || error == kIsFolder) {
            return Done{};
        }
        return failure(path, kCreating, error);
    }
    if (!file.close_now()) {
        return failure(path, kCreating, ::GetLastError());
    }
    return Done{};
}

// The content goes to a temporary file first and is then renamed to its name without
// replacing: the rename fails instead of replacing anything that appeared meanwhile.
Creation create_file_with_content(const std::filesystem::path& path, std::string_view bytes) {
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) {
        return CreateOutcome::already_exists;
    }
    if (const DWORD error = path_error(path, ::GetLastError()); !is_absence(error)) {
        return failure(path, kCreating, error);
    }
    std::optional<TemporaryFile> temporary;
    if (auto error = write_temporary_next_to(path, bytes, temporary)) {
        return failure(path, kCreating, *error);
    }
    if (move_file(temporary->path(), path, 0)) {
        temporary->keep();
        return CreateOutcome::created;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) {
        return CreateOutcome::already_exists;
    }
    return failure(path, kCreating, error);
}

// A read-only file is refused and left as it is. The replacing file gets the folder's
// inherited permissions, which is what a file saved by Notepad gets too.
Status rewrite_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return failure(path, kWriting, kIsFolder);
        }
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
            return failure(path, kWriting, ERROR_ACCESS_DENIED);
        }
        // The rename needs only the folder's permission: ask for the file's own.
        FileHandle probe(open_file(path, GENERIC_WRITE, OPEN_EXISTING));
        if (!probe.valid()) {
            return failure(path, kWriting, open_error(path));
        }
        if (auto refused = refusal_of_non_regular(probe.get())) {
            return failure(path, kWriting, *refused);
        }
    } else if (const DWORD error = path_error(path, ::GetLastError()); !is_absence(error)) {
        return failure(path, kWriting, error);
    }
    std::optional<TemporaryFile> temporary;
    if (auto error = write_temporary_next_to(path, bytes, temporary)) {
        return failure(path, kWriting, *error);
    }
    if (!move_file(temporary->path(), path, MOVEFILE_REPLACE_EXISTING)) {
        return failure(path, kWriting, ::GetLastError());
    }
    temporary->keep();
    return Done{};
}

// The folder lock is a named mutex of the user's session, named after the folder's full
// path: Windows locks no folder, and a lock file would be one more file in the user's
// folder. A window that ends while holding it leaves it abandoned, which the next one takes.
FolderLock::FolderLock(FolderLock&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

FolderLock::~FolderLock() {
    if (handle_ != nullptr) {
        ::ReleaseMutex(handle_);
        ::CloseHandle(handle_);
    }
}

Expected<FolderLock, std::string> lock_folder_of(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::absolute(folder_of(path), error);
    if (error) {
        return FolderLock();
    }
    folder = folder.lexically_normal();
    // Names are alike whatever their case, as the file system sees them.
    std::wstring key = folder.native();
    ::CharUpperBuffW(key.data(), static_cast<DWORD>(key.size()));
    std::uint64_t hash = 14695981039346656037ULL; // FNV-1a: mutex names take no backslash
    for (wchar_t c : key) {
        hash = (hash ^ static_cast<std::uint16_t>(c)) * 1099511628211ULL;
    }
    wchar_t name[64];
    ::swprintf(name, 64, L"Local\\norvique-folder-%016llx", static_cast<unsigned long long>(hash));
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
    if (mutex == nullptr) {
        return FolderLock();
    }
    const DWORD waited = ::WaitForSingleObject(mutex, 3000);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        ::CloseHandle(mutex);
        return failure(path, kWriting, ERROR_BUSY);
    }
    return FolderLock(mutex);
}

void remove_leftover_temporaries(const std::filesystem::path& path, const FolderLock&) {
    const std::wstring file_name = path.filename().native();
    std::error_code error;
    std::filesystem::directory_iterator entries(folder_of(path), error);
    if (error) {
        return;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::wstring name = entry.path().filename().native();
        if (is_leftover_temporary_name<wchar_t>(name, file_name) && entry.is_regular_file(error)) {
            ::DeleteFileW(entry.path().c_str());
        }
    }
}

std::string_view platform_line_end() {
    return "\r\n";
}

} // namespace norvique
