#pragma once
// Which text editor opens the user's files, and how it is started: "notepad" where there
// is one, else the first of a few desktop editors that can be waited for. Always an
// argument list, never a shell command line.

#include <optional>
#include <string>
#include <vector>

namespace norvique {

// Program and arguments that open `file_name` and return only when the editor is closed;
// nullopt when no known editor is found on PATH.
std::optional<std::vector<std::string>> text_editor_command(const std::string& file_name);

} // namespace norvique
