#pragma once
// The calculator's per-user folder, where it works when the desktop menu starts it: one
// place for VARIABLES.TXT, JOURNALISATION.TXT and MEMOIRE.TXT instead of the home folder.
// Those files are the user's own data, so the folder follows the XDG Base Directory rules
// for data: $XDG_DATA_HOME/norvique, else ~/.local/share/norvique. On Windows it is the
// user's roaming application data folder's Norvique (%APPDATA%\Norvique).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "expected.h"

namespace norvique {

#ifdef _WIN32
// The folder below this roaming application data folder; nullopt unless that is an
// absolute path (with a drive or a server).
std::optional<std::filesystem::path> user_files_folder(const std::filesystem::path& app_data);

// The same from the known folder FOLDERID_RoamingAppData, else from APPDATA.
std::optional<std::filesystem::path> user_files_folder();
#else
// The folder for these values of XDG_DATA_HOME and HOME (empty when unset). A relative or
// empty XDG_DATA_HOME does not count, as the XDG rules say; nullopt when neither gives an
// absolute folder.
std::optional<std::filesystem::path> user_files_folder(std::string_view xdg_data_home,
                                                       std::string_view home);

// The same from the environment, HOME falling back on the user's entry in the password
// database.
std::optional<std::filesystem::path> user_files_folder();
#endif

// Creates `folder` and any missing parent (0700, as the XDG rules want for the folders
// they create; on Windows with the access rights inherited from the parent, which in the
// user's profile are the user's) and makes it the working directory. Fails with a French
// description that names the folder (in UTF-8).
Expected<std::filesystem::path, std::string> enter_folder(const std::filesystem::path& folder);

// user_files_folder(), entered.
Expected<std::filesystem::path, std::string> enter_user_files_folder();

} // namespace norvique
