#pragma once
// Where the calculator works: the folder it was started from, or the per-user folder that
// the desktop menu asks for (see user_folder.h).

#include <optional>
#include <string>

namespace norvique {

// Makes the per-user folder, created when missing, the working directory. The French
// description of why it cannot, the working directory then left as it was.
std::optional<std::string> start_in_user_folder();

} // namespace norvique
