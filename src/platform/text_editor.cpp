#include "text_editor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace norvique {

namespace {

struct KnownEditor {
    std::string_view program;
    // The option that makes the started process last until the editor is closed (instead
    // of handing the file to a running instance and returning at once); empty when the
    // program always does.
    std::string_view wait_option;
};

constexpr KnownEditor kKnownEditors[] = {
    {"notepad", ""},
    {"gedit", "--wait"},
    {"kate", "--block"},
    // Without its D-Bus server the process cannot hand the file over, so it owns the window.
    {"mousepad", "--disable-server"},
    {"gvim", "--nofork"},
};

bool is_executable_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

// The program's path in the first folder of PATH that holds it. Empty PATH entries (the
// working folder) are skipped: the working folder holds the user's files, not programs.
std::optional<std::string> find_on_path(std::string_view program) {
    const char* path_variable = std::getenv("PATH");
    std::string_view folders = path_variable != nullptr ? path_variable : "/usr/bin:/bin";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
        if (folder.empty()) {
            continue;
        }
        std::string candidate(folder);
        if (candidate.back() != '/') {
            candidate += '/';
        }
        candidate += program;
        if (is_executable_file(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<std::vector<std::string>> text_editor_command(const std::string& file_name) {
    for (const KnownEditor& editor : kKnownEditors) {
        std::optional<std::string> program = find_on_path(editor.program);
        if (!program) {
            continue;
        }
        std::vector<std::string> command{*program};
        if (!editor.wait_option.empty()) {
            command.emplace_back(editor.wait_option);
        }
        command.push_back(file_name);
        return command;
    }
    return std::nullopt;
}

} // namespace norvique
