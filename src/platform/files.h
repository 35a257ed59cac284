#pragma once
// File helpers: each opens the file for its one operation and closes it at once, also
// on failure. Failures come back as French descriptions, never as exceptions.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expected.h"

namespace norvique {

// Anything by that name (file, folder, ...).
bool path_exists(const std::filesystem::path& path);

// The whole content. Fails for a folder, a refused access, a read error.
Expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);

// Appends the bytes in a single write; an absent file is created. nullopt on success,
// else the description of the failure.
std::optional<std::string> append_to_file(const std::filesystem::path& path, std::string_view bytes);

// Truncates to nothing; an absent file is created empty.
std::optional<std::string> truncate_file(const std::filesystem::path& path);

// Creates an empty file when nothing by that name exists.
std::optional<std::string> create_file_if_absent(const std::filesystem::path& path);

// Replaces the whole content through a temporary file in the same folder and a rename,
// so a crash never leaves half a file.
std::optional<std::string> rewrite_file_atomically(const std::filesystem::path& path,
                                                   std::string_view bytes);

// Splits at line feeds, carriage return + line feed, and lone carriage returns. The last
// line needs no line end; a text ending in a line end has no empty line after it.
std::vector<std::string_view> split_lines(std::string_view text);

// The platform's text line end ("\n" here, "\r\n" on Windows).
std::string_view platform_line_end();

} // namespace norvique
