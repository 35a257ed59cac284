#pragma once
// What both fuzz targets share: a definitions file of the process's own, and a way to
// stop on a broken promise so that libFuzzer records the input.

#include <filesystem>
#include <string_view>

namespace norvique::fuzz {

// Writes the bytes as the process's own definitions file (in a folder of its own under
// the temporary folder, removed at exit) and gives its path.
const std::filesystem::path& write_definitions_file(std::string_view bytes);

// The path of that file, made absent.
const std::filesystem::path& absent_definitions_file();

// Aborts with the message and the failing input's part when `holds` is false.
void require(bool holds, std::string_view what, std::string_view detail = {});

} // namespace norvique::fuzz
