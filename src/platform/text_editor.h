#pragma once
// Which text editor opens the user's files, and how it is started: "notepad" where there
// is one, else the desktop's default application for plain text (the XDG MIME rules; an
// editor that runs in a terminal is started in one), else the first of a few desktop
// editors found on PATH; on Windows, the system folder's Notepad on the file's full path.
// Always an argument list, never a shell command line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvique {

// Program and arguments that open `file_name` and, for the editors known here, return only
// when the editor is closed; nullopt when no editor is found.
std::optional<std::vector<std::string>> text_editor_command(const std::string& file_name);

// The desktop entry (its full path) of the default application for `mime_type`, from the
// mimeapps.list files of $XDG_CONFIG_HOME, $XDG_CONFIG_DIRS, $XDG_DATA_HOME/applications and
// $XDG_DATA_DIRS/applications, in that order, desktop-specific ones first
// ($XDG_CURRENT_DESKTOP); the first listed entry that is installed wins.
std::optional<std::string> default_application_entry(std::string_view mime_type);

// Every installed desktop entry listed for `mime_type`, in the same order, each once: where
// the first cannot be started (no terminal for a terminal program), the next is tried.
std::vector<std::string> default_application_entries(std::string_view mime_type);

// The Exec line of a desktop entry as an argument list opening `file_name`: quoting and
// escapes as desktop entries write them, %f %F %u %U replaced by the file (added
// at the end when the line has none), the other field codes dropped, %% a percent sign.
// nullopt for a line that is empty or badly quoted.
std::optional<std::vector<std::string>> exec_arguments(std::string_view exec_line,
                                                       const std::string& file_name);

} // namespace norvique
