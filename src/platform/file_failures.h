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
    not_regular,
    other, // shown with the system's own error number
};

inline constexpr std::string_view kReading = "lecture";
inline constexpr std::string_view kWriting = "écriture";
inline constexpr std::string_view kCreating = "création";

// "JOURNALISATION.TXT : écriture impossible (accès refusé)", or "... est un dossier".
std::string file_failure(const std::filesystem::path& path, std::string_view action,
                         FileReason reason, long long system_error);

} // namespace norvique
