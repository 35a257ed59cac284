#include "files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <limits>
#include <new>
#include <system_error>
#include <utility>

#include "file_failures.h"
#include "file_names.h"
#include "leftover_temporaries.h"
#include "system_calls.h"

namespace norvique {

namespace {

const SystemCalls& sys() {
    return system_calls();
}

// Owns one descriptor and closes it on every path out of an operation.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) {
            sys().close(fd_);
        }
    }

    bool valid() const { return fd_ >= 0; }
    int get() const { return fd_; }

    // Closes now so that a late write error (reported by close) is not lost.
    int close_now() {
        const int fd = std::exchange(fd_, -1);
        return sys().close(fd);
    }

private:
    int fd_;
};

// A temporary file that is removed unless the operation that made it succeeded.
class TemporaryFile {
public:
    explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!kept_) {
            sys().unlink(path_.c_str());
        }
    }

    const std::string& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    std::string path_;
    bool kept_ = false;
};

// Not an errno: a symbolic link whose target does not exist, through which nothing is
// ever created.
constexpr int kDanglingLink = -1;

FileReason reason_of(int error) {
    switch (error) {
    case kDanglingLink:
        return FileReason::dangling_link;
    case EACCES:
    case EPERM:
        return FileReason::refused;
    case ENOENT:
        return FileReason::absent;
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

std::string failure(const std::filesystem::path& path, std::string_view action, int error) {
    return file_failure(path, action, reason_of(error), error);
}

FileFailure detailed_failure(const std::filesystem::path& path, std::string_view action,
                             int error) {
    return failed_file_operation(path, action, reason_of(error), error);
}

// O_NONBLOCK keeps a FIFO or device named like our file from blocking the window; regular
// files ignore it.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// Only regular files are ours to read or write: a folder, a FIFO or a device named like the
// file is refused before anything is read or written.
std::optional<int> refusal_of_non_regular(int fd) {
    struct stat info {};
    if (sys().fstat(fd, &info) != 0) {
        return errno;
    }
    if (S_ISDIR(info.st_mode)) {
        return EISDIR;
    }
    if (!S_ISREG(info.st_mode)) {
        return ENXIO;
    }
    return std::nullopt;
}

// `written`, when given, counts the bytes that reached the file, also on failure.
std::optional<int> write_all(int fd, std::string_view bytes, std::size_t* written = nullptr) {
    while (!bytes.empty()) {
        const ssize_t done = sys().write(fd, bytes.data(), bytes.size());
        if (done < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(done));
        if (written != nullptr) {
            *written += static_cast<std::size_t>(done);
        }
    }
    return std::nullopt;
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Whether a symbolic link may be followed for writing: the user's own, or root's. A link
// that someone else put in a folder others may write to would otherwise send the user's
// writes into any file of the user's; the kernel's rule for sticky folders
// (fs.protected_symlinks), here in every folder.
bool may_follow_for_writing(uid_t link_owner) {
    return link_owner == ::geteuid() || link_owner == 0;
}

// Where a write to a name lands: the name itself, or the file its symbolic links lead to.
struct WriteTarget {
    std::filesystem::path path;      // no symbolic link when it was looked at
    std::optional<struct stat> info; // nullopt: nothing by that name
    bool through_link = false;
};

constexpr int kMostLinksFollowed = 40; // as the kernel

// Follows the links of the name's last part, each only if the user may follow it for
// writing (else EACCES). Each link is opened itself, so that the owner checked and the
// target read are one link's, whatever is renamed over it meanwhile.
Expected<WriteTarget, int> write_target(const std::filesystem::path& path) {
    using Found = Expected<WriteTarget, int>;
    WriteTarget target{path, std::nullopt, false};
    for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
        struct stat info {};
        if (sys().lstat(target.path.c_str(), &info) != 0) {
            return errno == ENOENT ? Found(std::move(target)) : Found::failure(errno);
        }
        if (!S_ISLNK(info.st_mode)) {
            target.info = info;
            return target;
        }
        FileDescriptor link(sys().open(target.path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC, 0));
        if (!link.valid() || sys().fstat(link.get(), &info) != 0) {
            return Found::failure(errno);
        }
        if (!S_ISLNK(info.st_mode)) {
            continue; // replaced meanwhile: look again
        }
        if (!may_follow_for_writing(info.st_uid)) {
            return Found::failure(EACCES);
        }
        char text[PATH_MAX];
        const ssize_t length = sys().readlinkat(link.get(), "", text, sizeof text);
        if (length < 0) {
            return Found::failure(errno);
        }
        if (static_cast<std::size_t>(length) == sizeof text) {
            return Found::failure(ENAMETOOLONG);
        }
        const std::filesystem::path next(std::string(text, static_cast<std::size_t>(length)));
        target.path = next.is_absolute() ? next : folder_of(target.path) / next;
        target.through_link = true;
    }
    return Found::failure(ELOOP);
}

// Opens for writing with `flags`, creating an absent file, but never through a symbolic
// link to nothing: O_CREAT alone would create the link's target, wherever it points. Links
// are followed as write_target says. The descriptor, or the errno (kDanglingLink for such
// a link).
Expected<int, int> open_creating(const std::filesystem::path& path, int flags) {
    int error = EBUSY;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Expected<WriteTarget, int> found = write_target(path);
        if (!found) {
            return Expected<int, int>::failure(found.error());
        }
        const WriteTarget& target = found.value();
        // O_NOFOLLOW: a link put there since it was looked at is looked at in turn.
        const int fd = sys().open(target.path.c_str(), flags | O_NOFOLLOW | kOpenFlags, 0);
        if (fd >= 0) {
            return fd;
        }
        error = errno;
        if (error == ELOOP) {
            continue;
        }
        if (error != ENOENT) {
            return Expected<int, int>::failure(error);
        }
        if (target.through_link) {
            return Expected<int, int>::failure(kDanglingLink);
        }
        // O_EXCL follows no link: one made meanwhile makes it fail with EEXIST.
        const int created =
            sys().open(target.path.c_str(), flags | O_CREAT | O_EXCL | kOpenFlags, 0666);
        if (created >= 0) {
            return created;
        }
        error = errno;
        if (error != EEXIST) {
            return Expected<int, int>::failure(error);
        }
        // Made by someone else in between: look again.
    }
    return Expected<int, int>::failure(error == EEXIST ? EBUSY : error);
}

// Waits for an exclusive flock on `fd`, for a few seconds at most: our own holders keep it
// for one short file operation, and a program that keeps it longer must not freeze the
// window. nullopt once held, or when the file system has no such locks; else EBUSY.
std::optional<int> lock_exclusively(int fd) {
    constexpr int kAttempts = 3000;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (sys().flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return std::nullopt;
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error != EWOULDBLOCK) {
            return std::nullopt; // no locks here (ENOLCK, EINVAL, ...): go on without
        }
        const timespec pause{0, 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
    return EBUSY;
}

// The permission bits a newly created file gets under the current umask.
mode_t default_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

void sync_folder(const std::filesystem::path& folder) {
    FileDescriptor dir(sys().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (dir.valid()) {
        sys().fsync(dir.get());
    }
}

// A new file next to `target` holding the bytes with the permission bits given, flushed to
// the disk. `temporary` names it from the moment it exists, so that it is removed on every
// path the caller does not keep it on. The errno of the step that failed, else nullopt.
struct Ownership {
    uid_t owner;
    gid_t group;
};

std::optional<int> write_temporary_next_to(const std::filesystem::path& target,
                                           std::string_view bytes, mode_t mode,
                                           std::optional<Ownership> ownership,
                                           std::optional<TemporaryFile>& temporary) {
    std::string pattern =
        (folder_of(target) / temporary_name_prefix<char>(target.filename().string())).string() +
        "XXXXXX";
    FileDescriptor fd(sys().mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd.valid()) {
        return errno;
    }
    temporary.emplace(std::move(pattern));
    if (auto error = write_all(fd.get(), bytes)) {
        return error;
    }
    // The owner before the bits: a change of owner clears the set-user-ID bit.
    if (ownership && sys().fchown(fd.get(), ownership->owner, ownership->group) != 0) {
        return errno;
    }
    if (sys().fchmod(fd.get(), mode) != 0 || sys().fsync(fd.get()) != 0 || fd.close_now() != 0) {
        return errno;
    }
    return std::nullopt;
}

using Creation = Expected<CreateOutcome, std::string>;

// A file system without hard links: the file is created exclusively and filled in place;
// if it cannot be filled it is removed again, so no half content stays behind.
Creation create_in_place(const std::filesystem::path& path, std::string_view bytes) {
    FileDescriptor fd(sys().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666));
    if (!fd.valid()) {
        if (errno == EEXIST) {
            return CreateOutcome::already_exists;
        }
        return failure(path, kCreating, errno);
    }
    std::optional<int> error = write_all(fd.get(), bytes);
    if (!error && (sys().fsync(fd.get()) != 0 || fd.close_now() != 0)) {
        error = errno;
    }
    if (error) {
        sys().unlink(path.c_str());
        return failure(path, kCreating, *error);
    }
    return CreateOutcome::created;
}

// Reads from the descriptor's position to the end, `announced` bytes expected (the size
// fstat gave), at most `max_size`: the bytes, or the errno (EFBIG past the bound).
Expected<std::string, int> read_to_end(int fd, std::uint64_t announced, std::uint64_t max_size) {
    using Content = Expected<std::string, int>;
    // One byte more than the size, so that a file that grew since fstat is still read
    // whole: the loop then goes on to the end.
    const auto size = static_cast<std::size_t>(announced);
    std::string content;
    std::size_t used = 0;
    try {
        content.resize(size + 1);
    } catch (const std::bad_alloc&) {
        return Content::failure(ENOMEM);
    }
    for (;;) {
        if (used == content.size()) {
            if (used > max_size) {
                return Content::failure(EFBIG);
            }
            try {
                content.resize(std::min<std::uint64_t>(content.size() * 2, max_size + 1));
            } catch (const std::bad_alloc&) {
                return Content::failure(ENOMEM);
            }
        }
        const ssize_t got = sys().read(fd, content.data() + used, content.size() - used);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Content::failure(errno);
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
        if (used == size) {
            break; // all the bytes fstat announced: no read just to meet the end
        }
    }
    if (used > max_size) {
        return Content::failure(EFBIG);
    }
    content.resize(used);
    return content;
}

std::uint64_t announced_size(int fd) {
    struct stat info {};
    if (sys().fstat(fd, &info) != 0) {
        return 0; // read to the end all the same
    }
    return static_cast<std::uint64_t>(info.st_size > 0 ? info.st_size : 0);
}

// The whole content becomes `bytes`, written over the old from the start and flushed to the
// disk. The errno of the step that failed, else nullopt.
std::optional<int> overwrite(int fd, std::string_view bytes) {
    if (sys().lseek(fd, 0, SEEK_SET) != 0) {
        return errno;
    }
    if (auto error = write_all(fd, bytes)) {
        return error;
    }
    if (sys().ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || sys().fsync(fd) != 0) {
        return errno;
    }
    return std::nullopt;
}

// The rewrite where no temporary file can be made next to the file (a folder that takes no
// new name, holding a file the user may write): the old content is read whole first, the
// new one written over it, and should that fail the old content is written back. Unlike the
// rename, a crash in the middle would leave a mixed file: only where no rename can be had.
Status rewrite_in_place(const std::filesystem::path& path, const std::filesystem::path& target,
                        std::string_view bytes) {
    FileDescriptor fd(sys().open(target.c_str(), O_RDWR | O_NOFOLLOW | kOpenFlags, 0));
    if (!fd.valid()) {
        return failure(path, kWriting, errno);
    }
    if (auto refused = refusal_of_non_regular(fd.get())) {
        return failure(path, kWriting, *refused);
    }
    const Expected<std::string, int> old = read_to_end(fd.get(), announced_size(fd.get()),
                                                       std::numeric_limits<std::size_t>::max() / 2);
    if (!old) {
        return failure(path, kWriting, old.error());
    }
    if (auto error = overwrite(fd.get(), bytes)) {
        overwrite(fd.get(), old.value()); // as far as it goes: the failure is what is told
        return failure(path, kWriting, *error);
    }
    if (fd.close_now() != 0) {
        return failure(path, kWriting, errno);
    }
    return Done{};
}

std::string too_large(const std::filesystem::path& path, std::string_view size,
                      std::uint64_t max_size) {
    return shown_file_name(path) + " est trop grand (" + std::string(size) +
           ") : la limite est de " + size_text(max_size);
}

} // namespace

Expected<std::optional<std::string>, FileFailure>
read_file_if_present_detailed(const std::filesystem::path& path, std::uint64_t max_size) {
    using Content = Expected<std::optional<std::string>, FileFailure>;
    FileDescriptor fd(sys().open(path.c_str(), O_RDONLY | kOpenFlags, 0));
    if (!fd.valid()) {
        const int error = errno;
        if (error == ENOENT) {
            return std::optional<std::string>();
        }
        return Content::failure(detailed_failure(path, kReading, error));
    }
    if (auto refused = refusal_of_non_regular(fd.get())) {
        return Content::failure(detailed_failure(path, kReading, *refused));
    }
    const std::uint64_t announced = announced_size(fd.get());
    if (announced > max_size) {
        return Content::failure({too_large(path, size_text(announced), max_size), false});
    }
    Expected<std::string, int> content = read_to_end(fd.get(), announced, max_size);
    if (!content) {
        if (content.error() == EFBIG) {
            return Content::failure(
                {too_large(path, "plus de " + size_text(max_size), max_size), false});
        }
        return Content::failure(detailed_failure(path, kReading, content.error()));
    }
    return std::optional<std::string>(std::move(content).value());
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
        return Content::failure(failure(path, kReading, ENOENT));
    }
    return std::move(*read.value());
}

Status append_to_file(const std::filesystem::path& path, std::string_view bytes) {
    const Expected<int, int> opened = open_creating(path, O_WRONLY | O_APPEND);
    if (!opened) {
        return failure(path, kWriting, opened.error());
    }
    FileDescriptor fd(opened.value());
    if (auto refused = refusal_of_non_regular(fd.get())) {
        return failure(path, kWriting, *refused);
    }
    // Held until the descriptor is closed: another window's append waits, so an entry is
    // never split by another and the cut-back below meets only this append's bytes.
    if (auto error = lock_exclusively(fd.get())) {
        return failure(path, kWriting, *error);
    }
    std::size_t written = 0;
    if (auto error = write_all(fd.get(), bytes, &written)) {
        // A half-written entry is worse than none: cut off the bytes this append wrote,
        // and only when they are still the end of the file, so that nothing another
        // writer added is lost.
        const off_t end = sys().lseek(fd.get(), 0, SEEK_CUR);
        struct stat now {};
        if (written > 0 && end >= static_cast<off_t>(written) && sys().fstat(fd.get(), &now) == 0 &&
            now.st_size == end) {
            if (sys().ftruncate(fd.get(), end - static_cast<off_t>(written)) != 0) {
                // Nothing more can be done; the write failure is what gets reported.
            }
        }
        return failure(path, kWriting, *error);
    }
    if (fd.close_now() != 0) {
        return failure(path, kWriting, errno);
    }
    return Done{};
}

Status truncate_file(const std::filesystem::path& path) {
    // Opened without O_TRUNC so that something other than a regular file is refused before
    // anything happens to it.
    const Expected<int, int> opened = open_creating(path, O_WRONLY);
    if (!opened) {
        return failure(path, kWriting, opened.error());
    }
    FileDescriptor fd(opened.value());
    if (auto refused = refusal_of_non_regular(fd.get())) {
        return failure(path, kWriting, *refused);
    }
    // Not in the middle of another window's append.
    if (auto error = lock_exclusively(fd.get())) {
        return failure(path, kWriting, *error);
    }
    if (sys().ftruncate(fd.get(), 0) != 0) {
        return failure(path, kWriting, errno);
    }
    if (fd.close_now() != 0) {
        return failure(path, kWriting, errno);
    }
    return Done{};
}

Status create_file_if_absent(const std::filesystem::path& path) {
    FileDescriptor fd(sys().open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, 0666));
    if (!fd.valid()) {
        if (errno == EEXIST) {
            return Done{};
        }
        return failure(path, kCreating, errno);
    }
    if (fd.close_now() != 0) {
        return failure(path, kCreating, errno);
    }
    return Done{};
}

// The content goes to a temporary file first and is then linked under its name, which
// fails instead of replacing anything that appeared meanwhile; a crash leaves at most a
// stray temporary file, never a half-written file under that name.
Creation create_file_with_content(const std::filesystem::path& path, std::string_view bytes) {
    struct stat info {};
    if (sys().lstat(path.c_str(), &info) == 0) {
        return CreateOutcome::already_exists;
    }
    if (errno != ENOENT) {
        return failure(path, kCreating, errno);
    }
    std::optional<TemporaryFile> temporary;
    if (auto error =
            write_temporary_next_to(path, bytes, default_file_mode(), std::nullopt, temporary)) {
        return failure(path, kCreating, *error);
    }
    if (sys().link(temporary->path().c_str(), path.c_str()) == 0) {
        sync_folder(folder_of(path));
        return CreateOutcome::created; // the temporary name goes, the file stays
    }
    if (errno == EEXIST) {
        return CreateOutcome::already_exists;
    }
    temporary.reset();
    return create_in_place(path, bytes);
}

Status rewrite_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
    const Expected<WriteTarget, int> found = write_target(path);
    if (!found) {
        return failure(path, kWriting, found.error());
    }
    const WriteTarget& target = found.value();
    mode_t mode = default_file_mode();
    std::optional<Ownership> ownership;
    if (target.info) {
        const struct stat& info = *target.info;
        if (S_ISDIR(info.st_mode)) {
            return failure(path, kWriting, EISDIR);
        }
        if (!S_ISREG(info.st_mode)) {
            return failure(path, kWriting, ENXIO);
        }
        // The rename needs only the folder's permission: the file's own must be asked.
        if (sys().access(target.path.c_str(), W_OK) != 0) {
            return failure(path, kWriting, errno);
        }
        mode = info.st_mode & 07777;
        ownership = Ownership{info.st_uid, info.st_gid};
    } else if (target.through_link) {
        // A link to nothing: replacing it would lose the link, following it would create a
        // file wherever it points.
        return failure(path, kWriting, kDanglingLink);
    }

    std::optional<TemporaryFile> temporary;
    if (auto error = write_temporary_next_to(target.path, bytes, mode, ownership, temporary)) {
        if (!temporary && target.info && (*error == EACCES || *error == EPERM)) {
            return rewrite_in_place(path, target.path, bytes);
        }
        return failure(path, kWriting, *error);
    }
    if (sys().rename(temporary->path().c_str(), target.path.c_str()) != 0) {
        return failure(path, kWriting, errno);
    }
    temporary->keep();
    // The rename itself reaches the disk only with the folder's entry.
    sync_folder(folder_of(target.path));
    return Done{};
}

FolderLock::FolderLock(FolderLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderLock::~FolderLock() {
    if (fd_ >= 0) {
        sys().close(fd_); // closing the last descriptor releases the lock
    }
}

Expected<FolderLock, std::string> lock_folder_of(const std::filesystem::path& path) {
    // Where a rewrite would go; a link that may not be followed is written through by no
    // one, so its own folder is as good as any.
    const Expected<WriteTarget, int> target = write_target(path);
    const std::filesystem::path folder = folder_of(target ? target.value().path : path);
    const int fd = sys().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        return FolderLock(); // a folder we may not list: go on as a single window would
    }
    FolderLock lock(fd);
    if (auto error = lock_exclusively(fd)) {
        return failure(path, kWriting, *error);
    }
    return lock;
}

void remove_leftover_temporaries(const std::filesystem::path& path, const FolderLock&) {
    const Expected<WriteTarget, int> target = write_target(path);
    if (!target) {
        return; // no rewrite goes through it, so none left anything
    }
    const std::string file_name = target.value().path.filename().string();
    std::error_code error;
    std::filesystem::directory_iterator entries(folder_of(target.value().path), error);
    if (error) {
        return;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (!is_leftover_temporary_name<char>(name, file_name)) {
            continue;
        }
        struct stat info {};
        if (sys().lstat(entry.path().c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
            info.st_uid == ::geteuid()) {
            sys().unlink(entry.path().c_str());
        }
    }
}

std::string_view platform_line_end() {
    return "\n";
}

} // namespace norvique
