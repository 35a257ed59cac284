// The per-user folder of user_folder.h on Windows: the roaming application data folder's
// Norvique, made and entered through the wide-character API (a user named "Hélène" has
// such a profile folder whatever the ANSI code page).

#include "user_folder.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <cwchar>
#include <vector>

namespace norvique {

namespace {

constexpr std::wstring_view kFolderName = L"Norvique";

std::string utf8_name(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

bool is_folder(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool name_exists(const std::filesystem::path& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string folder_reason(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return "accès refusé";
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
    case ERROR_DIRECTORY:
        return "un fichier porte ce nom ou celui d'un dossier parent";
    case ERROR_WRITE_PROTECT:
        return "support en lecture seule";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "disque plein";
    case ERROR_FILENAME_EXCED_RANGE:
        return "nom trop long";
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return "nom invalide";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return "chemin introuvable";
    default:
        return "erreur système " + std::to_string(error);
    }
}

Expected<std::filesystem::path, std::string> folder_failure(const std::filesystem::path& folder,
                                                            DWORD error) {
    return Expected<std::filesystem::path, std::string>::failure(
        "Le dossier " + utf8_name(folder) + " ne peut pas servir : " + folder_reason(error));
}

} // namespace

std::optional<std::filesystem::path> user_files_folder(const std::filesystem::path& app_data) {
    // A server's share (\\serveur\profils) is absolute too, though std::filesystem here
    // takes its two backslashes for a root folder without a drive.
    const std::wstring& name = app_data.native();
    const auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    const bool on_a_server =
        name.size() > 2 && separator(name[0]) && separator(name[1]) && !separator(name[2]);
    if (!on_a_server && !app_data.is_absolute()) {
        return std::nullopt;
    }
    return app_data / kFolderName;
}

std::optional<std::filesystem::path> user_files_folder() {
    PWSTR known = nullptr;
    std::filesystem::path app_data;
    if (::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &known) == S_OK) {
        app_data = known;
    }
    // Freed whatever the outcome, as the call asks.
    ::CoTaskMemFree(known);
    if (app_data.empty()) {
        if (const wchar_t* value = ::_wgetenv(L"APPDATA"); value != nullptr) {
            app_data = value;
        }
    }
    return user_files_folder(app_data);
}

Expected<std::filesystem::path, std::string> enter_folder(const std::filesystem::path& folder) {
    // The missing folders, found from the bottom up and made from the top down. Going up
    // stops at the first folder that exists, which also keeps a server's share from
    // being taken apart into names.
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path part = folder; !is_folder(part); part = part.parent_path()) {
        missing.push_back(part);
        if (part.parent_path().empty() || part.parent_path() == part) {
            break;
        }
    }
    for (auto part = missing.rbegin(); part != missing.rend(); ++part) {
        if (::CreateDirectoryW(part->c_str(), nullptr) != 0) {
            continue;
        }
        const DWORD error = ::GetLastError();
        if (is_folder(*part)) {
            continue;
        }
        // The parts above are folders by now, so a name that exists is a file's.
        return folder_failure(folder, name_exists(*part) ? ERROR_ALREADY_EXISTS : error);
    }
    if (::SetCurrentDirectoryW(folder.c_str()) == 0) {
        return folder_failure(folder, ::GetLastError());
    }
    return folder;
}

Expected<std::filesystem::path, std::string> enter_user_files_folder() {
    const auto folder = user_files_folder();
    if (!folder) {
        return Expected<std::filesystem::path, std::string>::failure(
            "Aucun dossier personnel trouvé (ni dossier des données d'application ni APPDATA)");
    }
    return enter_folder(*folder);
}

} // namespace norvique
