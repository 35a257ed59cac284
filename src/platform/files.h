#pragma once
// File helpers: each opens the file for its one operation and closes it at once, also
// on failure. Failures come back as French descriptions, never as exceptions.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "expected.h"
#include "file_failures.h"
#include "status.h"

namespace norvique {

inline constexpr std::uint64_t kMebibyte = 1024 * 1024;

// The whole content, of at most `max_size` bytes. Fails for a folder, a refused access, a
// read error, a larger file ("VARIABLES.TXT est trop grand (40 Go) : la limite est de
// 64 Mo"), or when the memory for the content cannot be had.
Expected<std::string, std::string> read_whole_file(const std::filesystem::path& path,
                                                   std::uint64_t max_size);

// The same read, for a file whose absence is no failure: nullopt when nothing by that name
// exists (a symbolic link to nothing counts as absent), else the content or why it cannot
// be read.
Expected<std::optional<std::string>, std::string>
read_file_if_present(const std::filesystem::path& path, std::uint64_t max_size);

// The same read, its failure telling whether it is transient: a file another program has
// locked for a moment ("fichier verrouillé par un autre programme, réessayez"), a one-off
// input-output error, no memory for the content. A caller that keeps what it read until the
// file changes keeps only the failures that are not.
Expected<std::optional<std::string>, FileFailure>
read_file_if_present_detailed(const std::filesystem::path& path, std::uint64_t max_size);

// "512 octets", "1,5 Mo", "40 Go" (units of 1024).
std::string size_text(std::uint64_t bytes);

// Writes follow a symbolic link only when it is the user's own or root's; one that another
// user made is refused ("accès refusé"), as the kernel does in sticky folders.

// Appends the bytes in a single write; an absent file is created, but never through a
// symbolic link to nothing. The append holds the file's advisory lock, so that appends of
// several windows do not interleave. When the write fails part-way, the bytes this append
// wrote are cut off again, and nothing that another writer added.
Status append_to_file(const std::filesystem::path& path, std::string_view bytes);

// Truncates to nothing; an absent file is created empty, but never through a symbolic link
// to nothing.
Status truncate_file(const std::filesystem::path& path);

// Creates an empty file when nothing by that name exists.
Status create_file_if_absent(const std::filesystem::path& path);

// Creates the file with exactly these bytes when nothing by that name exists; anything
// already there (a file, even empty, a folder, a symbolic link) is left untouched. A crash
// or a failure never leaves a half-written file under that name.
Expected<CreateOutcome, std::string> create_file_with_content(const std::filesystem::path& path,
                                                              std::string_view bytes);

// Replaces the whole content through a temporary file in the same folder and a rename,
// so a crash never leaves half a file. A file the user may not write is refused and left
// as it is; the new file gets the owner, group and permission bits of the old one, or the
// rewrite is refused. A symbolic link is followed to its target; a link to nothing is
// refused, never replaced. Where the folder takes no new file but the file may be written
// (a folder of mode 555), the file is rewritten in place, its old content put back when
// that fails. Owner, group, bits and links are POSIX's; on Windows a read-only file is
// refused and the new file gets the folder's inherited permissions, as one Notepad saves.
Status rewrite_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// The exclusive lock of a folder, held while the object lives: an advisory lock (flock) of
// the folder on POSIX, a named mutex of the folder's identity on Windows. The lock is on the
// folder because the files in it are replaced by renames: a lock on a file would stay with
// the file that the rename puts aside.
class FolderLock {
public:
    FolderLock() = default;
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&&) = delete;
    FolderLock(const FolderLock&) = delete;
    ~FolderLock();

private:
    friend Expected<FolderLock, std::string> lock_folder_of(const std::filesystem::path& path);
    explicit FolderLock(std::intptr_t held) : held_(held) {}
    std::intptr_t held_ = -1; // a descriptor, or a handle: what the system's lock is held by
};

// Waits for the lock of the folder that holds `path` (the folder of its target when `path`
// is a symbolic link). A file system without such locks, or a folder that cannot be opened,
// gives an empty lock: one window is then still right. Fails when another program keeps
// the lock for seconds ("fichier occupé"), so the window never freezes.
Expected<FolderLock, std::string> lock_folder_of(const std::filesystem::path& path);

// Removes the temporaries an interrupted rewrite of `path` left next to it: regular files
// of this user's named ".NAME.norvique-tmp-" and six letters or digits
// (leftover_temporaries.h), and nothing else. Only while holding
// the folder's lock, when no rewrite of another window can be under way.
void remove_leftover_temporaries(const std::filesystem::path& path, const FolderLock& held);

// The platform's text line end ("\n" here, "\r\n" on Windows).
std::string_view platform_line_end();

} // namespace norvique
