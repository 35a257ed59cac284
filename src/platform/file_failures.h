#pragma once
// How a failed file operation is told, the same on every system: each system's file code
// says which of these reasons its own error code stands for.

#include <filesystem>
#include <string>
#include <string_view>

namespace norvique {

enum class FileReason {
    is_folder,
    dangling_link,
    refused,
    absent,
    bad_path,
    disk_full,
    quota,
    read_only_medium,
    io_error,
    name_too_long,
    too_many_links,
    too_many_open,
    too_large,
    out_of_memory,
    busy,
    locked, // another program holds a lock or a lease on the file
    not_regular,
    exists, // a name taken where a new file was to be made
    other,  // shown with the system's own error number
};

inline constexpr std::string_view kReading = "lecture";
inline constexpr std::string_view kWriting = "écriture";
inline constexpr std::string_view kCreating = "création";

// Whether a failure for this reason comes from the moment rather than from the file as it
// stands: a lock another program holds, a one-off input-output error, a full disk, no
// memory or no descriptor to be had, a cause the system did not name. The same operation on the
// unchanged file may succeed when tried again. The others (a folder, a refused access, a file too
// large, a bad name...) last until the file or its folder changes.
bool is_transient(FileReason reason);

// "JOURNALISATION.TXT : écriture impossible (accès refusé)", or "... est un dossier".
std::string file_failure(const std::filesystem::path& path, std::string_view action,
                         FileReason reason, long long system_error);

// A failed file operation as its callers may weigh it: what to show, and whether it is
// worth trying again on the unchanged file (is_transient).
struct FileFailure {
    std::string description;
    bool transient = false;
};

FileFailure failed_file_operation(const std::filesystem::path& path, std::string_view action,
                                  FileReason reason, long long system_error);

} // namespace norvique
