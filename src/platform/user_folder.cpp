#include "user_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace norvique {

namespace {

constexpr std::string_view kFolderName = "norvique";

std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

std::string folder_reason(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "accès refusé";
    case EEXIST:
    case ENOTDIR:
        return "un fichier porte ce nom ou celui d'un dossier parent";
    case EROFS:
        return "support en lecture seule";
    case ENOSPC:
        return "disque plein";
    case EDQUOT:
        return "quota dépassé";
    case ENAMETOOLONG:
        return "nom trop long";
    case ELOOP:
        return "trop de liens symboliques";
    default:
        return "erreur système " + std::to_string(error);
    }
}

std::string folder_failure(const std::filesystem::path& folder, int error) {
    return "Le dossier " + folder.string() + " ne peut pas servir : " + folder_reason(error);
}

} // namespace

std::optional<std::filesystem::path> user_files_folder(std::string_view xdg_data_home,
                                                       std::string_view home) {
    const std::filesystem::path data_home(xdg_data_home);
    if (data_home.is_absolute()) {
        return data_home / kFolderName;
    }
    const std::filesystem::path home_folder(home);
    if (home_folder.is_absolute()) {
        return home_folder / ".local" / "share" / kFolderName;
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> user_files_folder() {
    std::string home(environment("HOME"));
    if (home.empty()) {
        if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir) {
            home = entry->pw_dir;
        }
    }
    return user_files_folder(environment("XDG_DATA_HOME"), home);
}

Expected<std::filesystem::path, std::string> enter_folder(const std::filesystem::path& folder) {
    // Each missing folder from the top down, so that the parents get the same mode.
    std::filesystem::path made;
    for (const std::filesystem::path& part : folder) {
        made /= part;
        if (::mkdir(made.c_str(), 0700) != 0 && errno != EEXIST) {
            return Expected<std::filesystem::path, std::string>::failure(
                folder_failure(folder, errno));
        }
    }
    if (::chdir(folder.c_str()) != 0) {
        return Expected<std::filesystem::path, std::string>::failure(folder_failure(folder, errno));
    }
    return folder;
}

Expected<std::filesystem::path, std::string> enter_user_files_folder() {
    const auto folder = user_files_folder();
    if (!folder) {
        return Expected<std::filesystem::path, std::string>::failure(
            "Aucun dossier personnel trouvé (ni XDG_DATA_HOME ni HOME)");
    }
    return enter_folder(*folder);
}

} // namespace norvique
