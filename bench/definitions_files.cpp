#include "definitions_files.h"

#include <unistd.h>

#include <atomic>
#include <fstream>

#include "definitions_file.h"

namespace norvique::bench {

std::string chained_variables(long count) {
    std::string content = "V1=1\n";
    for (long i = 2; i <= count; ++i) {
        // Appended piece by piece: g++ 12 warns wrongly on "V" + std::to_string(i).
        content.append("V").append(std::to_string(i)).append("=V");
        content.append(std::to_string(i - 1)).append("+1\n");
    }
    return content;
}

std::string functions_only(long count) {
    std::string content;
    for (long i = 1; i <= count; ++i) {
        content.append("F").append(std::to_string(i)).append("[x]=x+");
        content.append(std::to_string(i)).append("\n");
    }
    return content;
}

std::string default_file() {
    return default_definitions_content();
}

std::string_view shape_name(FileShape shape) {
    return shape == FileShape::chained_variables ? "chained variables" : "functions only";
}

std::string definitions_of(FileShape shape, long count) {
    return shape == FileShape::chained_variables ? chained_variables(count) : functions_only(count);
}

namespace {

// Several folders may live at once in one process.
std::filesystem::path new_folder_path() {
    static std::atomic<int> made = 0;
    return std::filesystem::temp_directory_path() /
           ("norvique-bench-" + std::to_string(::getpid()) + "-" + std::to_string(made++));
}

} // namespace

ScratchFolder::ScratchFolder() : path_(new_folder_path()) {
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::write_definitions(std::string_view content) const {
    return write_file(std::string(kDefinitionsFileName), content);
}

std::filesystem::path ScratchFolder::write_file(std::string_view name,
                                                std::string_view content) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    return file;
}

} // namespace norvique::bench
