// The file helpers of files.h, the same on every system: each rule here is written once,
// over the primitives of system_calls.h (files_posix.cpp, files_windows.cpp).

#include "files.h"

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

bool is_absence(SystemError error) {
    return error != 0 && reason_of(error) == FileReason::absent;
}

bool is_taken(SystemError error) {
    return error != 0 && reason_of(error) == FileReason::exists;
}

// Owns one open file and closes it on every path out of an operation.
class OpenFile {
public:
    OpenFile() = default;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    ~OpenFile() {
        if (file_ != kNoFile) {
            sys().close(file_);
        }
    }

    SystemError open(const std::filesystem::path& path, OpenMode mode) {
        return sys().open(path, mode, file_);
    }
    NativeFile& slot() { return file_; }
    NativeFile get() const { return file_; }

    // Closes now so that a late write error (reported by close) is not lost.
    SystemError close_now() { return sys().close(std::exchange(file_, kNoFile)); }

private:
    NativeFile file_ = kNoFile;
};

// A temporary file that is removed unless the operation that made it succeeded.
class TemporaryFile {
public:
    explicit TemporaryFile(std::filesystem::path path) : path_(std::move(path)) {}
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (!kept_) {
            sys().remove(path_);
        }
    }

    const std::filesystem::path& path() const { return path_; }
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    bool kept_ = false;
};

std::string failure(const std::filesystem::path& path, std::string_view action, SystemError error) {
    return file_failure(path, action, reason_of(error), error);
}

FileFailure detailed_failure(const std::filesystem::path& path, std::string_view action,
                             SystemError error) {
    return failed_file_operation(path, action, reason_of(error), error);
}

std::string too_large(const std::filesystem::path& path, std::string_view size,
                      std::uint64_t max_size) {
    return shown_file_name(path) + " est trop grand (" + std::string(size) +
           ") : la limite est de " + size_text(max_size);
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// `written`, when given, counts the bytes that reached the file, also on failure.
SystemError write_all(NativeFile file, std::string_view bytes, std::size_t* written = nullptr) {
    while (!bytes.empty()) {
        std::size_t done = 0;
        if (const SystemError error = sys().write(file, bytes.data(), bytes.size(), done)) {
            return error;
        }
        bytes.remove_prefix(done);
        if (written != nullptr) {
            *written += done;
        }
    }
    return 0;
}

// Reads from the file's position to the end, `announced` bytes expected (the size the
// system gave), at most `max_size`: the bytes, or the error (kTooLarge past the bound).
Expected<std::string, SystemError> read_to_end(NativeFile file, std::uint64_t announced,
                                               std::uint64_t max_size) {
    using Content = Expected<std::string, SystemError>;
    // One byte more than the size, so that a file that grew since is still read whole: the
    // loop then goes on to the end.
    const auto size = static_cast<std::size_t>(announced);
    std::string content;
    std::size_t used = 0;
    try {
        content.resize(size + 1);
    } catch (const std::bad_alloc&) {
        return Content::failure(kNoMemory);
    }
    for (;;) {
        if (used == content.size()) {
            if (used > max_size) {
                return Content::failure(kTooLarge);
            }
            try {
                content.resize(std::min<std::uint64_t>(content.size() * 2, max_size + 1));
            } catch (const std::bad_alloc&) {
                return Content::failure(kNoMemory);
            }
        }
        std::size_t got = 0;
        if (const SystemError error =
                sys().read(file, content.data() + used, content.size() - used, got)) {
            return Content::failure(error);
        }
        if (got == 0) {
            break;
        }
        used += got;
        if (used == size) {
            break; // all the bytes announced: no read just to meet the end
        }
    }
    if (used > max_size) {
        return Content::failure(kTooLarge);
    }
    content.resize(used);
    return content;
}

std::uint64_t announced_size(NativeFile file) {
    std::uint64_t size = 0;
    if (sys().size(file, size) != 0) {
        return 0; // read to the end all the same
    }
    return size;
}

// Where a write to a name lands: the name itself, or the file its symbolic links lead to.
struct WriteTarget {
    std::filesystem::path path;      // no symbolic link when it was looked at
    std::optional<FileStatus> found; // nullopt: nothing by that name
    bool through_link = false;
};

constexpr int kMostLinksFollowed = 40; // as the kernel

// Whether a symbolic link may be followed for writing: the user's own, or root's. A link
// that someone else put in a folder others may write to would otherwise send the user's
// writes into any file of the user's; the kernel's rule for sticky folders
// (fs.protected_symlinks), here in every folder.
bool may_follow_for_writing(const LinkStatus& link) {
    return link.owned_by_user || link.owned_by_root;
}

// Follows the links of the name's last part, each only if the user may follow it for
// writing (else refused). Each link is opened itself (read_link), so that the owner checked
// and the target read are one link's, whatever is renamed over it meanwhile.
Expected<WriteTarget, SystemError> write_target(const std::filesystem::path& path) {
    using Found = Expected<WriteTarget, SystemError>;
    WriteTarget target{path, std::nullopt, false};
    for (int followed = 0; followed <= kMostLinksFollowed; ++followed) {
        FileStatus status;
        if (const SystemError error = sys().status(target.path, status)) {
            return is_absence(error) ? Found(std::move(target)) : Found::failure(error);
        }
        if (status.kind != FileKind::link) {
            target.found = status;
            return target;
        }
        LinkStatus link;
        if (const SystemError error = sys().read_link(target.path, link)) {
            return Found::failure(error);
        }
        if (!link.is_link) {
            continue; // replaced meanwhile: look again
        }
        if (!may_follow_for_writing(link)) {
            return Found::failure(kRefused);
        }
        target.path =
            link.target.is_absolute() ? link.target : folder_of(target.path) / link.target;
        target.through_link = true;
    }
    return Found::failure(kTooManyLinks);
}

// Opens for writing (`mode`), creating an absent file, but never through a symbolic link to
// nothing: creating it would create the link's target, wherever it points. Links are
// followed as write_target says.
SystemError open_creating(const std::filesystem::path& path, OpenMode mode, OpenFile& file) {
    SystemError error = kBusy;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Expected<WriteTarget, SystemError> found = write_target(path);
        if (!found) {
            return found.error();
        }
        const WriteTarget& target = found.value();
        // The open follows no link: one put there since it was looked at is looked at in turn.
        error = file.open(target.path, mode);
        if (error == 0) {
            return 0;
        }
        if (reason_of(error) == FileReason::too_many_links) {
            continue;
        }
        if (!is_absence(error)) {
            return error;
        }
        if (target.through_link) {
            return kDanglingLink;
        }
        // Follows no link either: one made meanwhile makes it fail as taken.
        error = file.open(target.path, OpenMode::create_new);
        if (error == 0) {
            return 0;
        }
        if (!is_taken(error)) {
            return error;
        }
        // Made by someone else in between: look again.
    }
    return is_taken(error) ? kBusy : error;
}

// A new file next to `target` holding the bytes, with the owner and permission bits of the
// file it replaces (or a new file's), flushed to the disk. `temporary` names it from the
// moment it exists, so that it is removed on every path the caller does not keep it on.
SystemError write_temporary_next_to(const std::filesystem::path& target, std::string_view bytes,
                                    const std::optional<FileStatus>& replaced,
                                    std::optional<TemporaryFile>& temporary) {
    std::filesystem::path name;
    OpenFile file;
    if (const SystemError error = sys().create_temporary(target, name, file.slot())) {
        return error;
    }
    temporary.emplace(std::move(name));
    if (const SystemError error = write_all(file.get(), bytes)) {
        return error;
    }
    // The owner before the bits: a change of owner clears the set-user-ID bit.
    if (replaced) {
        if (const SystemError error = sys().set_owner(file.get(), *replaced)) {
            return error;
        }
    }
    if (const SystemError error = sys().set_mode(file.get(), replaced ? &*replaced : nullptr)) {
        return error;
    }
    if (const SystemError error = sys().flush(file.get())) {
        return error;
    }
    return file.close_now();
}

using Creation = Expected<CreateOutcome, std::string>;

// Where no temporary can be given the name (a file system without hard links): the file is
// created exclusively and filled in place; if it cannot be filled it is removed again, so no
// half content stays behind.
Creation create_in_place(const std::filesystem::path& path, std::string_view bytes) {
    OpenFile file;
    if (const SystemError error = file.open(path, OpenMode::create_new)) {
        if (is_taken(error)) {
            return CreateOutcome::already_exists;
        }
        return failure(path, kCreating, error);
    }
    SystemError error = write_all(file.get(), bytes);
    if (error == 0) {
        error = sys().flush(file.get());
    }
    if (error == 0) {
        error = file.close_now();
    }
    if (error != 0) {
        sys().remove(path);
        return failure(path, kCreating, error);
    }
    return CreateOutcome::created;
}

// The whole content becomes `bytes`, written over the old from the start and flushed to the
// disk.
SystemError overwrite(NativeFile file, std::string_view bytes) {
    std::uint64_t position = 0;
    if (const SystemError error = sys().seek(file, 0, Origin::start, position)) {
        return error;
    }
    if (const SystemError error = write_all(file, bytes)) {
        return error;
    }
    if (const SystemError error = sys().truncate(file, bytes.size())) {
        return error;
    }
    return sys().flush(file);
}

// The rewrite where no temporary file can be made next to the file (a folder that takes no
// new name, holding a file the user may write): the old content is read whole first, the
// new one written over it, and should that fail the old content is written back. Unlike the
// rename, a crash in the middle would leave a mixed file: only where no rename can be had.
Status rewrite_in_place(const std::filesystem::path& path, const std::filesystem::path& target,
                        std::string_view bytes) {
    OpenFile file;
    if (const SystemError error = file.open(target, OpenMode::read_write)) {
        return failure(path, kWriting, error);
    }
    if (const SystemError refused = sys().check_regular(file.get())) {
        return failure(path, kWriting, refused);
    }
    const Expected<std::string, SystemError> old = read_to_end(
        file.get(), announced_size(file.get()), std::numeric_limits<std::size_t>::max() / 2);
    if (!old) {
        return failure(path, kWriting, old.error());
    }
    if (const SystemError error = overwrite(file.get(), bytes)) {
        overwrite(file.get(), old.value()); // as far as it goes: the failure is what is told
        return failure(path, kWriting, error);
    }
    if (const SystemError error = file.close_now()) {
        return failure(path, kWriting, error);
    }
    return Done{};
}

// The file, opened for writing and locked against the other windows' appends and
// truncations, or why not.
SystemError open_locked_for_writing(const std::filesystem::path& path, OpenMode mode,
                                    OpenFile& file) {
    if (const SystemError error = open_creating(path, mode, file)) {
        return error;
    }
    if (const SystemError refused = sys().check_regular(file.get())) {
        return refused;
    }
    // Held until the file is closed.
    return wait_for_lock(file.get());
}

} // namespace

Expected<std::optional<std::string>, FileFailure>
read_file_if_present_detailed(const std::filesystem::path& path, std::uint64_t max_size) {
    using Content = Expected<std::optional<std::string>, FileFailure>;
    OpenFile file;
    if (const SystemError error = file.open(path, OpenMode::read)) {
        if (is_absence(error)) {
            return std::optional<std::string>();
        }
        return Content::failure(detailed_failure(path, kReading, error));
    }
    if (const SystemError refused = sys().check_regular(file.get())) {
        return Content::failure(detailed_failure(path, kReading, refused));
    }
    const std::uint64_t announced = announced_size(file.get());
    if (announced > max_size) {
        return Content::failure({too_large(path, size_text(announced), max_size), false});
    }
    Expected<std::string, SystemError> content = read_to_end(file.get(), announced, max_size);
    if (!content) {
        if (content.error() == kTooLarge) {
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
        return Content::failure(file_failure(path, kReading, FileReason::absent, 0));
    }
    return std::move(*read.value());
}

Status append_to_file(const std::filesystem::path& path, std::string_view bytes) {
    OpenFile file;
    // The lock makes another window's append wait, so an entry is never split by another and
    // the cut-back below meets only this append's bytes.
    if (const SystemError error = open_locked_for_writing(path, OpenMode::append, file)) {
        return failure(path, kWriting, error);
    }
    // The end is taken under the lock: another window's append is then wholly before it.
    std::uint64_t start = 0;
    if (const SystemError error = sys().seek(file.get(), 0, Origin::end, start)) {
        return failure(path, kWriting, error);
    }
    std::size_t written = 0;
    if (const SystemError error = write_all(file.get(), bytes, &written)) {
        // A half-written entry is worse than none: cut off the bytes this append wrote,
        // and only when they are still the end of the file, so that nothing another
        // writer added is lost.
        // (Another program that appends without the lock may have written between the
        // start and this append's bytes: they are the last ones all the same.)
        std::uint64_t end = 0;
        std::uint64_t size = 0;
        if (written > 0 && sys().seek(file.get(), 0, Origin::current, end) == 0 &&
            sys().size(file.get(), size) == 0 && end == size && end >= start + written) {
            sys().truncate(file.get(), end - written); // else nothing more can be done
        }
        return failure(path, kWriting, error);
    }
    if (const SystemError error = file.close_now()) {
        return failure(path, kWriting, error);
    }
    return Done{};
}

Status truncate_file(const std::filesystem::path& path) {
    OpenFile file;
    // Not in the middle of another window's append. Opened without truncating, so that
    // something other than a regular file is refused before anything happens to it.
    if (const SystemError error = open_locked_for_writing(path, OpenMode::write, file)) {
        return failure(path, kWriting, error);
    }
    if (const SystemError error = sys().truncate(file.get(), 0)) {
        return failure(path, kWriting, error);
    }
    if (const SystemError error = file.close_now()) {
        return failure(path, kWriting, error);
    }
    return Done{};
}

Status create_file_if_absent(const std::filesystem::path& path) {
    OpenFile file;
    if (const SystemError error = file.open(path, OpenMode::create_new)) {
        if (is_taken(error)) {
            return Done{};
        }
        return failure(path, kCreating, error);
    }
    if (const SystemError error = file.close_now()) {
        return failure(path, kCreating, error);
    }
    return Done{};
}

// The content goes to a temporary file first, which then takes the name without replacing:
// that fails instead of replacing anything that appeared meanwhile, and a crash leaves at
// most a stray temporary file, never a half-written file under that name.
Creation create_file_with_content(const std::filesystem::path& path, std::string_view bytes) {
    FileStatus status;
    if (const SystemError error = sys().status(path, status); error == 0) {
        return CreateOutcome::already_exists;
    } else if (!is_absence(error)) {
        return failure(path, kCreating, error);
    }
    std::optional<TemporaryFile> temporary;
    if (const SystemError error = write_temporary_next_to(path, bytes, std::nullopt, temporary)) {
        return failure(path, kCreating, error);
    }
    const SystemError error = sys().place(temporary->path(), path);
    if (error == 0) {
        temporary->keep();
        sys().sync_folder(folder_of(path));
        return CreateOutcome::created;
    }
    if (is_taken(error)) {
        return CreateOutcome::already_exists;
    }
    temporary.reset();
    return create_in_place(path, bytes);
}

Status rewrite_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
    const Expected<WriteTarget, SystemError> found = write_target(path);
    if (!found) {
        return failure(path, kWriting, found.error());
    }
    const WriteTarget& target = found.value();
    if (target.found) {
        if (target.found->kind == FileKind::folder) {
            return failure(path, kWriting, kIsFolder);
        }
        if (target.found->kind != FileKind::regular) {
            return failure(path, kWriting, kNotRegular);
        }
        // The rename needs only the folder's permission: the file's own must be asked.
        if (const SystemError error = sys().may_write(target.path)) {
            return failure(path, kWriting, error);
        }
    } else if (target.through_link) {
        // A link to nothing: replacing it would lose the link, following it would create a
        // file wherever it points.
        return failure(path, kWriting, kDanglingLink);
    }

    std::optional<TemporaryFile> temporary;
    if (const SystemError error =
            write_temporary_next_to(target.path, bytes, target.found, temporary)) {
        if (!temporary && target.found && reason_of(error) == FileReason::refused) {
            return rewrite_in_place(path, target.path, bytes);
        }
        return failure(path, kWriting, error);
    }
    if (const SystemError error = sys().rename(temporary->path(), target.path)) {
        return failure(path, kWriting, error);
    }
    temporary->keep();
    // The rename itself reaches the disk only with the folder's entry.
    sys().sync_folder(folder_of(target.path));
    return Done{};
}

FolderLock::FolderLock(FolderLock&& other) noexcept : held_(std::exchange(other.held_, kNoFile)) {}

FolderLock::~FolderLock() {
    if (held_ != kNoFile) {
        sys().unlock_folder(held_);
    }
}

Expected<FolderLock, std::string> lock_folder_of(const std::filesystem::path& path) {
    // Where a rewrite would go; a link that may not be followed is written through by no
    // one, so its own folder is as good as any.
    const Expected<WriteTarget, SystemError> target = write_target(path);
    NativeFile held = kNoFile;
    if (const SystemError error =
            sys().lock_folder(folder_of(target ? target.value().path : path), held)) {
        return failure(path, kWriting, error);
    }
    return FolderLock(held);
}

void remove_leftover_temporaries(const std::filesystem::path& path, const FolderLock&) {
    const Expected<WriteTarget, SystemError> target = write_target(path);
    if (!target) {
        return; // no rewrite goes through it, so none left anything
    }
    const auto file_name = target.value().path.filename().native();
    using Char = std::filesystem::path::value_type;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder_of(target.value().path), error);
    if (error) {
        return;
    }
    for (const std::filesystem::directory_entry& entry : entries) {
        if (!is_leftover_temporary_name<Char>(entry.path().filename().native(), file_name)) {
            continue;
        }
        FileStatus status;
        if (sys().status(entry.path(), status) == 0 && status.kind == FileKind::regular &&
            status.owned_by_user) {
            sys().remove(entry.path());
        }
    }
}

} // namespace norvique
