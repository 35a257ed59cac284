#pragma once
// File helpers: each opens the file for its one operation and closes it at once, also
// on failure. Failures come back as French descriptions, never as exceptions.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "expected.h"
#include "status.h"

namespace norvique {

// The whole content. Fails for a folder, a refused access, a read error.
Expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);

// The same read, for a file whose absence is no failure: nullopt when nothing by that name
// exists (a symbolic link to nothing counts as absent), else the content or why it cannot
// be read.
Expected<std::optional<std::string>, std::string>
read_file_if_present(const std::filesystem::path& path);

// Appends the bytes in a single write; an absent file is created. When the write fails
// part-way, the file is cut back to what it held.
Status append_to_file(const std::filesystem::path& path, std::string_view bytes);

// Truncates to nothing; an absent file is created empty.
Status truncate_file(const std::filesystem::path& path);

// Creates an empty file when nothing by that name exists.
Status create_file_if_absent(const std::filesystem::path& path);

// Creates the file with exactly these bytes when nothing by that name exists; anything
// already there (a file, even empty, a folder, a symbolic link) is left untouched. A crash
// or a failure never leaves a half-written file under that name.
Expected<CreateOutcome, std::string> create_file_with_content(const std::filesystem::path& path,
                                                              std::string_view bytes);

// Replaces the whole content through a temporary file in the same folder and a rename,
// so a crash never leaves half a file.
Status rewrite_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// The platform's text line end ("\n" here, "\r\n" on Windows).
std::string_view platform_line_end();

} // namespace norvique
