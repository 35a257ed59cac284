#include "files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

#include "file_names.h"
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

std::string reason_of(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "accès refusé";
    case ENOENT:
        return "fichier absent";
    case ENOTDIR:
        return "chemin invalide";
    case ENOSPC:
        return "disque plein";
    case EDQUOT:
        return "quota dépassé";
    case EROFS:
        return "support en lecture seule";
    case EIO:
        return "erreur d'entrée-sortie";
    case ENAMETOOLONG:
        return "nom trop long";
    case ELOOP:
        return "trop de liens symboliques";
    case EMFILE:
    case ENFILE:
        return "trop de fichiers ouverts";
    case EFBIG:
        return "fichier trop grand";
    case ENOMEM:
        return "mémoire insuffisante";
    case EBUSY:
    case ETXTBSY:
        return "fichier occupé";
    case ENXIO:
    case EAGAIN:
        return "ce n'est pas un fichier ordinaire";
    default:
        return "erreur système " + std::to_string(error);
    }
}

// "JOURNALISATION.TXT : écriture impossible (accès refusé)", or "... est un dossier".
std::string failure(const std::filesystem::path& path, std::string_view action, int error) {
    if (error == EISDIR) {
        return shown_file_name(path) + " est un dossier";
    }
    return file_message(path, std::string(action) + " impossible (" + reason_of(error) + ")");
}

constexpr std::string_view kReading = "lecture";
constexpr std::string_view kWriting = "écriture";
constexpr std::string_view kCreating = "création";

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

std::optional<int> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = sys().write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

// The permission bits a newly created file gets under the current umask.
mode_t default_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The file a rewrite must replace: the target of a symbolic link rather than the link.
std::filesystem::path rewrite_target(const std::filesystem::path& path) {
    struct stat info {};
    if (sys().lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) {
            return resolved;
        }
    }
    return path;
}

void sync_folder(const std::filesystem::path& folder) {
    FileDescriptor dir(sys().open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    if (dir.valid()) {
        sys().fsync(dir.get());
    }
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// A new file next to `target` holding the bytes with the permission bits given, flushed to
// the disk. `temporary` names it from the moment it exists, so that it is removed on every
// path the caller does not keep it on. The errno of the step that failed, else nullopt.
std::optional<int> write_temporary_next_to(const std::filesystem::path& target,
                                           std::string_view bytes, mode_t mode,
                                           std::optional<TemporaryFile>& temporary) {
    std::string pattern = target.string() + ".XXXXXX";
    FileDescriptor fd(sys().mkostemp(pattern.data(), O_CLOEXEC));
    if (!fd.valid()) {
        return errno;
    }
    temporary.emplace(std::move(pattern));
    if (auto error = write_all(fd.get(), bytes)) {
        return error;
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

} // namespace

Expected<std::optional<std::string>, std::string>
read_file_if_present(const std::filesystem::path& path) {
    using Content = Expected<std::optional<std::string>, std::string>;
    FileDescriptor fd(sys().open(path.c_str(), O_RDONLY | kOpenFlags, 0));
    if (!fd.valid()) {
        const int error = errno;
        if (error == ENOENT) {
            return std::optional<std::string>();
        }
        return Content::failure(failure(path, kReading, error));
    }
    if (auto refused = refusal_of_non_regular(fd.get())) {
        return Content::failure(failure(path, kReading, *refused));
    }
    struct stat info {};
    sys().fstat(fd.get(), &info);
    // One byte more than the size, so that a file that grew since fstat is still read
    // whole: the loop then goes on to the end.
    const auto size = static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0);
    std::string content(size + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == content.size()) {
            content.resize(content.size() * 2);
        }
        const ssize_t got = sys().read(fd.get(), content.data() + used, content.size() - used);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Content::failure(failure(path, kReading, errno));
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
        if (used == size) {
            break; // all the bytes fstat announced: no read just to meet the end
        }
    }
    content.resize(used);
    return std::optional<std::string>(std::move(content));
}

Expected<std::string, std::string> read_whole_file(const std::filesystem::path& path) {
    using Content = Expected<std::string, std::string>;
    auto read = read_file_if_present(path);
    if (!read) {
        return Content::failure(std::move(read).error());
    }
    if (!read.value()) {
        return Content::failure(failure(path, kReading, ENOENT));
    }
    return std::move(*read.value());
}

Status append_to_file(const std::filesystem::path& path, std::string_view bytes) {
    FileDescriptor fd(sys().open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | kOpenFlags, 0666));
    if (!fd.valid()) {
        return failure(path, kWriting, errno);
    }
    if (auto refused = refusal_of_non_regular(fd.get())) {
        return failure(path, kWriting, *refused);
    }
    struct stat before {};
    sys().fstat(fd.get(), &before);
    if (auto error = write_all(fd.get(), bytes)) {
        // A half-written entry is worse than none: cut the file back to what it held.
        if (sys().ftruncate(fd.get(), before.st_size) != 0) {
            // Nothing more can be done; the write failure is what gets reported.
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
    FileDescriptor fd(sys().open(path.c_str(), O_WRONLY | O_CREAT | kOpenFlags, 0666));
    if (!fd.valid()) {
        return failure(path, kWriting, errno);
    }
    if (auto refused = refusal_of_non_regular(fd.get())) {
        return failure(path, kWriting, *refused);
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
    if (auto error = write_temporary_next_to(path, bytes, default_file_mode(), temporary)) {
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
    const std::filesystem::path target = rewrite_target(path);
    mode_t mode = default_file_mode();
    struct stat info {};
    if (sys().stat(target.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            return failure(path, kWriting, EISDIR);
        }
        if (!S_ISREG(info.st_mode)) {
            return failure(path, kWriting, ENXIO);
        }
        mode = info.st_mode & 07777;
    }

    std::optional<TemporaryFile> temporary;
    if (auto error = write_temporary_next_to(target, bytes, mode, temporary)) {
        return failure(path, kWriting, *error);
    }
    if (sys().rename(temporary->path().c_str(), target.c_str()) != 0) {
        return failure(path, kWriting, errno);
    }
    temporary->keep();
    // The rename itself reaches the disk only with the folder's entry.
    sync_folder(folder_of(target));
    return Done{};
}

std::string_view platform_line_end() {
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

} // namespace norvique
