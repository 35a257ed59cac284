#pragma once
// How a file is named in the messages the user reads: by its name alone, as the window
// shows it ("MEMOIRE.TXT : ..."), whatever folder the program was given.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace norvique {

// The file's name; the whole path when it has no name part (".", "/").
std::string shown_file_name(const std::filesystem::path& path);

// "MEMOIRE.TXT : <what>".
std::string file_message(const std::filesystem::path& path, std::string_view what);

// "VARIABLES.TXT, ligne 3 : <what>", lines counted from 1.
std::string file_line_message(const std::filesystem::path& path, std::size_t line_number,
                              std::string_view what);

} // namespace norvique
