#include "text_editor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#endif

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
    // A GtkApplication: without --standalone the file goes to a running instance.
    {"gnome-text-editor", "--standalone"},
    {"gedit", "--wait"},
    {"kate", "--block"},
    // Without its D-Bus server the process cannot hand the file over, so it owns the window.
    {"mousepad", "--disable-server"},
    {"featherpad", "--standalone"},
    // No option of theirs is known to wait: they are started as they are.
    {"pluma", ""},
    {"xed", ""},
    {"gvim", "--nofork"},
};

// How a terminal runs a program and lasts until it ends: the options before the program's
// own argument list. Terminals that hand the work to a running server are told not to.
struct KnownTerminal {
    std::string_view program;
    std::initializer_list<std::string_view> options;
};

const KnownTerminal kKnownTerminals[] = {
    {"gnome-terminal", {"--wait", "--"}},
    {"konsole", {"--nofork", "-e"}},
    {"xfce4-terminal", {"--disable-server", "-x"}},
    {"mate-terminal", {"--disable-factory", "-x"}},
    {"xterm", {"-e"}},
    {"uxterm", {"-e"}},
    {"urxvt", {"-e"}},
    {"rxvt", {"-e"}},
    {"alacritty", {"-e"}},
    {"kitty", {}},
    {"foot", {}},
    {"st", {"-e"}},
};

// The terminal each desktop comes with, by its XDG_CURRENT_DESKTOP name (lower case).
constexpr std::pair<std::string_view, std::string_view> kDesktopTerminals[] = {
    {"gnome", "gnome-terminal"},    {"unity", "gnome-terminal"},  {"x-cinnamon", "gnome-terminal"},
    {"cinnamon", "gnome-terminal"}, {"budgie", "gnome-terminal"}, {"kde", "konsole"},
    {"xfce", "xfce4-terminal"},     {"mate", "mate-terminal"},
};

bool is_executable_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

bool is_file(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<std::string> split(std::string_view text, char separator) {
    std::vector<std::string> parts;
    while (!text.empty()) {
        const std::size_t at = text.find(separator);
        parts.emplace_back(text.substr(0, at));
        text.remove_prefix(at == std::string_view::npos ? text.size() : at + 1);
    }
    return parts;
}

// The program's path: itself when it holds a slash, else in the first folder of PATH that
// holds it. Empty PATH entries (the working folder) are skipped: the working folder holds
// the user's files, not programs.
std::optional<std::string> find_program(std::string_view program) {
    if (program.find('/') != std::string_view::npos) {
        std::string path(program);
        return is_executable_file(path) ? std::optional(path) : std::nullopt;
    }
    const char* path_variable = std::getenv("PATH");
    for (std::string folder :
         split(path_variable != nullptr ? path_variable : "/usr/bin:/bin", ':')) {
        if (folder.empty()) {
            continue;
        }
        if (folder.back() != '/') {
            folder += '/';
        }
        std::string candidate = folder + std::string(program);
        if (is_executable_file(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::string environment(const char* name, std::string_view fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(fallback);
}

std::string home_based(const char* name, std::string_view below_home) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value == '/') {
        return value;
    }
    return environment("HOME", "") + std::string(below_home);
}

// The folders that hold desktop entries, most important first.
std::vector<std::string> application_folders() {
    std::vector<std::string> folders{home_based("XDG_DATA_HOME", "/.local/share") +
                                     "/applications"};
    for (const std::string& folder :
         split(environment("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':')) {
        if (!folder.empty() && folder.front() == '/') {
            folders.push_back(folder + "/applications");
        }
    }
    return folders;
}

// The names of the running desktop ($XDG_CURRENT_DESKTOP), in lower case.
std::vector<std::string> current_desktops() {
    std::vector<std::string> desktops;
    for (std::string name : split(environment("XDG_CURRENT_DESKTOP", ""), ':')) {
        for (char& c : name) {
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        if (!name.empty()) {
            desktops.push_back(name);
        }
    }
    return desktops;
}

// The mimeapps.list files, most important first.
std::vector<std::string> mimeapps_files() {
    const std::vector<std::string> desktops = current_desktops();
    std::vector<std::string> folders{home_based("XDG_CONFIG_HOME", "/.config")};
    for (const std::string& folder : split(environment("XDG_CONFIG_DIRS", "/etc/xdg"), ':')) {
        if (!folder.empty() && folder.front() == '/') {
            folders.push_back(folder);
        }
    }
    for (const std::string& folder : application_folders()) {
        folders.push_back(folder);
    }
    std::vector<std::string> files;
    for (const std::string& folder : folders) {
        for (const std::string& desktop : desktops) {
            files.push_back(folder + "/" + desktop + "-mimeapps.list");
        }
        files.push_back(folder + "/mimeapps.list");
    }
    return files;
}

std::string trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) {
        return {};
    }
    const std::size_t end = text.find_last_not_of(" \t\r");
    return std::string(text.substr(begin, end - begin + 1));
}

// The value of `key` in the group `group` of a key file (desktop entries and mimeapps.list
// share the format); nullopt when it is not there.
std::optional<std::string> key_file_value(const std::string& path, std::string_view group,
                                          std::string_view key) {
    std::ifstream in(path);
    std::string line;
    bool in_group = false;
    while (std::getline(in, line)) {
        const std::string text = trimmed(line);
        if (text.empty() || text.front() == '#') {
            continue;
        }
        if (text.front() == '[') {
            in_group = text.size() == group.size() + 2 && text.back() == ']' &&
                       std::string_view(text).substr(1, group.size()) == group;
            continue;
        }
        const std::size_t equals = text.find('=');
        if (in_group && equals != std::string::npos && trimmed(text.substr(0, equals)) == key) {
            return trimmed(text.substr(equals + 1));
        }
    }
    return std::nullopt;
}

// The installed desktop entry of an id such as "org.gnome.TextEditor.desktop"; an id with
// dashes may also stand for a subfolder ("kde-kate.desktop" for kde/kate.desktop).
std::optional<std::string> find_entry(const std::string& id) {
    if (id.empty() || id.find('/') != std::string::npos) {
        return std::nullopt;
    }
    for (const std::string& folder : application_folders()) {
        std::string candidate = folder + "/" + id;
        for (;;) {
            if (is_file(candidate)) {
                return candidate;
            }
            const std::size_t dash = candidate.find('-', folder.size() + 1);
            if (dash == std::string::npos) {
                break;
            }
            candidate[dash] = '/';
        }
    }
    return std::nullopt;
}

bool entry_is_usable(const std::string& entry) {
    if (key_file_value(entry, "Desktop Entry", "Hidden") == "true") {
        return false;
    }
    if (const auto try_exec = key_file_value(entry, "Desktop Entry", "TryExec")) {
        if (!find_program(*try_exec)) {
            return false;
        }
    }
    return key_file_value(entry, "Desktop Entry", "Exec").has_value();
}

// The value escapes of a key file (\s \n \t \r \\), undone before the Exec quoting.
std::string unescape_value(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
        case 's':
            out += ' ';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\';
            out += next;
            break; // left for the Exec quoting
        }
    }
    return out;
}

std::string base_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A known editor started through its desktop entry still needs the option that makes it
// wait.
void add_wait_option(std::vector<std::string>& command) {
    const std::string program = base_name(command.front());
    for (const KnownEditor& editor : kKnownEditors) {
        if (program == editor.program && !editor.wait_option.empty()) {
            for (std::size_t i = 1; i < command.size(); ++i) {
                if (command[i] == editor.wait_option) {
                    return;
                }
            }
            command.insert(command.begin() + 1, std::string(editor.wait_option));
            return;
        }
    }
}

std::optional<std::vector<std::string>> known_editor_command(std::string_view name,
                                                             const std::string& file_name) {
    for (const KnownEditor& editor : kKnownEditors) {
        if (editor.program != name) {
            continue;
        }
        std::optional<std::string> program = find_program(editor.program);
        if (!program) {
            return std::nullopt;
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

// The program's path with symbolic links followed (x-terminal-emulator is one, through
// the alternatives system); itself when that fails.
std::string resolved_path(const std::string& path) {
#ifdef _WIN32
    return path; // Notepad there, never a terminal
#else
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : path;
#endif
}

// A known terminal's command line that runs `command` in it.
std::vector<std::string> in_terminal(const std::string& terminal, const KnownTerminal& form,
                                     const std::vector<std::string>& command) {
    std::vector<std::string> line{terminal};
    for (const std::string_view option : form.options) {
        line.emplace_back(option);
    }
    line.insert(line.end(), command.begin(), command.end());
    return line;
}

const KnownTerminal* known_terminal(std::string_view name) {
    for (const KnownTerminal& terminal : kKnownTerminals) {
        if (terminal.program == name) {
            return &terminal;
        }
    }
    return nullptr;
}

// Debian's x-terminal-emulator: the terminal it stands for, in that terminal's waiting
// form. A wrapper ("gnome-terminal.wrapper") translates the options of xterm for its
// terminal, which is then started itself. A terminal not known here gets the -e that
// every x-terminal-emulator understands.
std::optional<std::vector<std::string>> system_terminal(const std::vector<std::string>& command) {
    const auto program = find_program("x-terminal-emulator");
    if (!program) {
        return std::nullopt;
    }
    const std::string target = resolved_path(*program);
    std::string name = base_name(target);
    constexpr std::string_view kWrapper = ".wrapper";
    if (name.size() > kWrapper.size() && name.ends_with(kWrapper)) {
        name.resize(name.size() - kWrapper.size());
    }
    if (const KnownTerminal* form = known_terminal(name)) {
        const std::string beside =
            target.substr(0, target.size() - base_name(target).size()) + name;
        if (is_executable_file(beside)) {
            return in_terminal(beside, *form, command);
        }
        if (const auto found = find_program(name)) {
            return in_terminal(*found, *form, command);
        }
    }
    return in_terminal(*program, KnownTerminal{"x-terminal-emulator", {"-e"}}, command);
}

// `command` run in a terminal that lasts until it ends: x-terminal-emulator, else the
// terminal of the running desktop, else the first known terminal on PATH; nullopt when
// there is none.
std::optional<std::vector<std::string>> terminal_command(const std::vector<std::string>& command) {
    if (auto line = system_terminal(command)) {
        return line;
    }
    for (const std::string& desktop : current_desktops()) {
        for (const auto& [name, terminal] : kDesktopTerminals) {
            if (name != desktop) {
                continue;
            }
            if (const auto program = find_program(terminal)) {
                return in_terminal(*program, *known_terminal(terminal), command);
            }
        }
    }
    for (const KnownTerminal& terminal : kKnownTerminals) {
        if (const auto program = find_program(terminal.program)) {
            return in_terminal(*program, terminal, command);
        }
    }
    return std::nullopt;
}

// A terminal may start its program in a folder of its own (a terminal server does): the
// file is named whole there.
std::string absolute_file(const std::string& file_name) {
    if (!file_name.empty() && file_name.front() == '/') {
        return file_name;
    }
    char folder[PATH_MAX];
    if (::getcwd(folder, sizeof folder) == nullptr) {
        return file_name;
    }
    std::string path(folder);
    if (path.back() != '/') {
        path += '/';
    }
    return path + file_name;
}

// The command of one desktop entry; nullopt when its program is not there, or when it runs
// in a terminal (Terminal=true: a program that draws on a terminal, such as vim) and there
// is none.
std::optional<std::vector<std::string>> entry_command(const std::string& entry,
                                                      const std::string& file_name) {
    const auto exec = key_file_value(entry, "Desktop Entry", "Exec");
    if (!exec) {
        return std::nullopt;
    }
    const bool needs_terminal = key_file_value(entry, "Desktop Entry", "Terminal") == "true";
    auto command = exec_arguments(*exec, needs_terminal ? absolute_file(file_name) : file_name);
    if (!command) {
        return std::nullopt;
    }
    const auto program = find_program(command->front());
    if (!program) {
        return std::nullopt;
    }
    command->front() = *program;
    if (needs_terminal) {
        return terminal_command(*command);
    }
    add_wait_option(*command);
    return command;
}

// The first default application for plain text that can be started here.
std::optional<std::vector<std::string>> default_application_command(const std::string& file_name) {
    for (const std::string& entry : default_application_entries("text/plain")) {
        if (auto command = entry_command(entry, file_name)) {
            return command;
        }
    }
    return std::nullopt;
}

#ifdef _WIN32
std::string utf8_of(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// Notepad of the system folder, never a notepad.exe that a bare name would find first in
// the working folder, which holds the user's files and whatever else lands there. The file
// is named by its full path, which means the same file whatever folder Notepad starts in.
std::optional<std::vector<std::string>> system_notepad_command(const std::string& file_name) {
    wchar_t folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return std::nullopt;
    }
    std::error_code error;
    const std::filesystem::path file = std::filesystem::absolute(
        std::filesystem::path(std::u8string(file_name.begin(), file_name.end())), error);
    if (error) {
        return std::nullopt;
    }
    const std::filesystem::path notepad =
        std::filesystem::path(std::wstring_view(folder, length)) / L"notepad.exe";
    return std::vector<std::string>{utf8_of(notepad), utf8_of(file)};
}
#endif

} // namespace

std::vector<std::string> default_application_entries(std::string_view mime_type) {
    std::vector<std::string> entries;
    for (const std::string& list : mimeapps_files()) {
        const auto ids = key_file_value(list, "Default Applications", mime_type);
        if (!ids) {
            continue;
        }
        for (const std::string& id : split(*ids, ';')) {
            const auto entry = find_entry(trimmed(id));
            if (entry && entry_is_usable(*entry) &&
                std::find(entries.begin(), entries.end(), *entry) == entries.end()) {
                entries.push_back(*entry);
            }
        }
    }
    return entries;
}

std::optional<std::string> default_application_entry(std::string_view mime_type) {
    std::vector<std::string> entries = default_application_entries(mime_type);
    if (entries.empty()) {
        return std::nullopt;
    }
    return std::move(entries.front());
}

std::optional<std::vector<std::string>> exec_arguments(std::string_view exec_line,
                                                       const std::string& file_name) {
    const std::string line = unescape_value(exec_line);
    std::vector<std::string> arguments;
    std::string current;
    bool in_argument = false;
    bool file_given = false;
    bool dropped = false; // the argument held only a field code that stands for nothing
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == ' ' || c == '\t') {
            if (in_argument && !(dropped && current.empty())) {
                arguments.push_back(current);
            }
            current.clear();
            in_argument = dropped = false;
            continue;
        }
        in_argument = true;
        if (c == '"') {
            // A quoted part: \" \` \$ \\ stand for the character, %% for a percent sign; it
            // ends at the next quote.
            bool closed = false;
            for (++i; i < line.size(); ++i) {
                if (line[i] == '\\' && i + 1 < line.size() &&
                    std::string_view("\"`$\\").find(line[i + 1]) != std::string_view::npos) {
                    current += line[++i];
                } else if (line[i] == '%' && i + 1 < line.size() && line[i + 1] == '%') {
                    current += line[++i];
                } else if (line[i] == '"') {
                    closed = true;
                    break;
                } else {
                    current += line[i];
                }
            }
            if (!closed) {
                return std::nullopt;
            }
            continue;
        }
        if (c == '%' && i + 1 < line.size()) {
            const char code = line[++i];
            if (code == '%') {
                current += '%';
            } else if (std::string_view("fFuU").find(code) != std::string_view::npos) {
                if (!file_given) {
                    current += file_name;
                    file_given = true;
                } else {
                    dropped = true;
                }
            } else {
                dropped = true; // %i %c %k and the deprecated codes: nothing here
            }
            continue;
        }
        current += c;
    }
    if (in_argument && !(dropped && current.empty())) {
        arguments.push_back(current);
    }
    if (arguments.empty()) {
        return std::nullopt;
    }
    if (!file_given) {
        arguments.push_back(file_name);
    }
    return arguments;
}

std::optional<std::vector<std::string>> text_editor_command(const std::string& file_name) {
#ifdef _WIN32
    // Notepad comes with every Windows, and its process lasts until its window is closed.
    return system_notepad_command(file_name);
#endif
    // "notepad" first: where one is on PATH it was put there to be used.
    if (auto command = known_editor_command("notepad", file_name)) {
        return command;
    }
    if (auto command = default_application_command(file_name)) {
        return command;
    }
    for (const KnownEditor& editor : kKnownEditors) {
        if (auto command = known_editor_command(editor.program, file_name)) {
            return command;
        }
    }
    return std::nullopt;
}

} // namespace norvique
