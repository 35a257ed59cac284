/*
 * Builds message prefixes in which shown_file_name picks the name, so a file is called the same
 * with or without a line number.
 */
#include "file_names.h"

namespace norvique {

std::string shown_file_name(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    // filename() is empty for a path ending in a slash, such as "data/".
    return name.empty() ? path.string() : name;
}

std::string file_message(const std::filesystem::path& path, std::string_view what) {
    return shown_file_name(path) + " : " + std::string(what);
}

std::string file_line_message(const std::filesystem::path& path, std::size_t line_number,
                              std::string_view what) {
    return shown_file_name(path) + ", ligne " + std::to_string(line_number) + " : " +
           std::string(what);
}

} // namespace norvique
