// The definitions file: reading it into the two tables or the two name lists, and
// creating it with its default content.

#include "definitions_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files.h"
#include "text.h"

namespace norvique {

const std::array<std::string_view, 6> kDefaultDefinitionsLines = {
    "' Ce fichier contient les variables et fonctions",
    "TxTVA_TN=20%",
    "TxTVA_TR=TxTVA_TN/2",
    "Calcul_TTC[Base;Taux]=Base*(1+Taux)",
    "FonctionA[x]=x^2",
    "FonctionB[y]=FonctionA[y]+10",
};

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

std::string display_name(const std::filesystem::path& path) {
    const std::string name = path.filename().string();
    return name.empty() ? path.string() : name;
}

std::string unreadable(const std::filesystem::path& path, std::string_view cause) {
    return display_name(path) + " illisible : " + std::string(cause);
}

std::string line_failure(const std::filesystem::path& path, std::size_t line_number,
                         std::string_view cause) {
    return display_name(path) + ", ligne " + std::to_string(line_number) + " : " +
           std::string(cause);
}

// Closes the descriptor on every path out of a read.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    int get() const { return fd_; }

private:
    int fd_;
};

std::string_view cause_of(int error) {
    switch (error) {
    case EACCES:
    case EPERM:
        return "accès refusé";
    case EISDIR:
        return "c'est un dossier";
    default:
        return "erreur de lecture";
    }
}

// The file's bytes, nullopt when nothing by that name exists, or why it cannot be read.
// O_NONBLOCK and the regular-file check keep a FIFO or a device of that name from
// blocking or streaming forever.
Expected<std::optional<std::string>, std::string> read_file(const std::filesystem::path& path) {
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return std::optional<std::string>{};
        }
        return unreadable(path, cause_of(errno));
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        return unreadable(path, cause_of(errno));
    }
    if (S_ISDIR(info.st_mode)) {
        return unreadable(path, "c'est un dossier");
    }
    if (!S_ISREG(info.st_mode)) {
        return unreadable(path, "ce n'est pas un fichier ordinaire");
    }
    // One byte more than the size, so that a file that grew since fstat is still read
    // whole: the read loop then goes on to the end.
    const auto size = static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 0);
    std::string content(size + 1, '\0');
    std::size_t used = 0;
    for (;;) {
        if (used == content.size()) {
            content.resize(content.size() * 2); // the file grew while being read
        }
        const ssize_t got = ::read(fd.get(), content.data() + used, content.size() - used);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return unreadable(path, cause_of(errno));
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
        if (used == size) {
            break; // all the bytes fstat announced: no read just to meet the end
        }
    }
    content.resize(used);
    return std::optional<std::string>(std::move(content));
}

// Calls visit(line, line_number) for each line; a line feed, a carriage return with a line
// feed, or a lone carriage return ends a line, and the last line needs none. Stops early
// when visit returns false.
template <class Visit> void for_each_line(std::string_view text, Visit&& visit) {
    std::size_t start = 0;
    std::size_t number = 1;
    const std::size_t n = text.size();
    while (start < n) {
        std::size_t end = start;
        while (end < n && text[end] != '\n' && text[end] != '\r') {
            ++end;
        }
        if (!visit(text.substr(start, end - start), number)) {
            return;
        }
        if (end < n && text[end] == '\r' && end + 1 < n && text[end + 1] == '\n') {
            ++end;
        }
        start = end + 1;
        ++number;
    }
}

// The number of the first line that is not valid UTF-8, 0 when the whole text is valid.
// No line end byte can sit inside a multi-byte sequence, so checking line by line is the
// same as checking the whole text.
std::size_t first_invalid_line(std::string_view text) {
    if (is_valid_utf8(text)) {
        return 0;
    }
    std::size_t found = 0;
    for_each_line(text, [&](std::string_view line, std::size_t number) {
        if (!is_valid_utf8(line)) {
            found = number;
            return false;
        }
        return true;
    });
    return found;
}

// The file's text as lines can be taken from it: absent (nullopt), or why it cannot be
// used.
Expected<std::optional<std::string>, std::string>
read_definitions_text(const std::filesystem::path& path) {
    auto read = read_file(path);
    if (!read || !read.value()) {
        return read;
    }
    std::string& content = *read.value();
    // A byte-order mark that an editor put in front of the file is no part of the first line.
    if (content.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
        content.erase(0, kByteOrderMark.size());
    }
    if (const std::size_t line = first_invalid_line(content); line != 0) {
        return line_failure(path, line, "caractères non UTF-8");
    }
    return read;
}

// The trimmed line when it can be a definition: not empty, not a comment, holding "=".
std::optional<std::string_view> definition_line(std::string_view line) {
    const std::string_view trimmed = trim(line);
    if (trimmed.empty() || trimmed.front() == '\'' || trimmed.find('=') == std::string_view::npos) {
        return std::nullopt;
    }
    return trimmed;
}

std::string with_decimal_points(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == ',') {
            c = '.';
        }
    }
    return out;
}

std::vector<std::string> split_params(std::string_view text) {
    std::vector<std::string> params;
    for (;;) {
        const std::size_t semicolon = text.find(';');
        params.emplace_back(trim(text.substr(0, semicolon)));
        if (semicolon == std::string_view::npos) {
            return params;
        }
        text.remove_prefix(semicolon + 1);
    }
}

// Stores one definition line; the description of the cause when it cannot be taken.
std::optional<std::string_view> store_definition(std::string_view line, Definitions& out) {
    const std::size_t equals = line.find('=');
    if (line.find('=', equals + 1) != std::string_view::npos) {
        return "plus d'un signe « = »";
    }
    const std::string_view left = trim(line.substr(0, equals));
    const std::string_view right = trim(line.substr(equals + 1));
    const bool is_function =
        line.find('[') != std::string_view::npos && line.find(']') != std::string_view::npos;
    if (!is_function) {
        out.variables.set(std::string(left), with_decimal_points(right));
        return std::nullopt;
    }
    const std::size_t open = left.find('[');
    const std::size_t close = open == std::string_view::npos ? open : left.find(']', open + 1);
    if (close == std::string_view::npos) {
        return "définition de fonction sans « [ » suivi de « ] » avant le « = »";
    }
    FunctionDefinition function{split_params(left.substr(open + 1, close - open - 1)),
                                with_decimal_points(right)};
    out.functions.set(std::string(trim(left.substr(0, open))), std::move(function));
    return std::nullopt;
}

// The text left of the first "=" of each definition line that `wanted` accepts.
template <class Wanted>
std::vector<std::string> read_names(const std::filesystem::path& path, Wanted&& wanted) {
    std::vector<std::string> names;
    auto text = read_definitions_text(path);
    if (!text || !text.value()) {
        return names;
    }
    for_each_line(*text.value(), [&](std::string_view line, std::size_t) {
        if (const auto definition = definition_line(line); definition && wanted(*definition)) {
            names.emplace_back(trim(definition->substr(0, definition->find('='))));
        }
        return true;
    });
    return names;
}

bool holds_bracket(std::string_view line) {
    return line.find('[') != std::string_view::npos;
}

enum class NewFile { written, exists, failed };

// Writes the whole content to a file that must not exist yet. A file it created but could
// not fill is removed again, so no half content stays behind.
NewFile write_new_file(const std::filesystem::path& path, std::string_view content) {
    errno = 0;
    FileHandle file(std::fopen(path.string().c_str(), "wbx"));
    if (!file) {
        return errno == EEXIST ? NewFile::exists : NewFile::failed;
    }
    const bool written =
        std::fwrite(content.data(), 1, content.size(), file.get()) == content.size();
    if (std::fclose(file.release()) == 0 && written) {
        return NewFile::written;
    }
    std::error_code ec;
    std::filesystem::remove(path, ec);
    return NewFile::failed;
}

// A name next to `path` that nothing holds yet, filled with the content.
std::optional<std::filesystem::path> write_temporary_next_to(const std::filesystem::path& path,
                                                             std::string_view content) {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::filesystem::path temporary = path;
        temporary += ".~" + std::to_string(stamp + attempt) + ".tmp";
        switch (write_new_file(temporary, content)) {
        case NewFile::written:
            return temporary;
        case NewFile::exists:
            continue;
        case NewFile::failed:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

Expected<Definitions, std::string> load_variables_and_functions(const std::filesystem::path& path) {
    auto text = read_definitions_text(path);
    if (!text) {
        return std::move(text).error();
    }
    Definitions definitions;
    if (!text.value()) {
        return definitions;
    }
    std::optional<std::string> failure;
    for_each_line(*text.value(), [&](std::string_view line, std::size_t number) {
        const auto definition = definition_line(line);
        if (!definition) {
            return true;
        }
        if (const auto cause = store_definition(*definition, definitions)) {
            failure = line_failure(path, number, *cause);
            return false;
        }
        return true;
    });
    if (failure) {
        return std::move(*failure);
    }
    return definitions;
}

std::vector<std::string> load_functions_from_file(const std::filesystem::path& path) {
    return read_names(path, holds_bracket);
}

std::vector<std::string> load_variables_from_file(const std::filesystem::path& path) {
    return read_names(path, [](std::string_view line) { return !holds_bracket(line); });
}

std::string default_definitions_content() {
    std::string content;
    for (const std::string_view line : kDefaultDefinitionsLines) {
        content += line;
        content += platform_line_end();
    }
    return content;
}

// The content goes to a temporary file first and is then linked under its name, which
// fails instead of replacing anything that appeared meanwhile; a crash leaves at most a
// stray temporary file, never a half-written definitions file.
DefaultFileOutcome create_default_definitions_file(const std::filesystem::path& path) {
    std::error_code ec;
    if (std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found) {
        return ec ? DefaultFileOutcome::failed : DefaultFileOutcome::already_exists;
    }
    const std::string content = default_definitions_content();
    const auto temporary = write_temporary_next_to(path, content);
    if (!temporary) {
        return DefaultFileOutcome::failed;
    }
    std::filesystem::create_hard_link(*temporary, path, ec);
    const std::error_code link_error = ec;
    std::filesystem::remove(*temporary, ec);
    if (!link_error) {
        return DefaultFileOutcome::created;
    }
    if (link_error == std::errc::file_exists) {
        return DefaultFileOutcome::already_exists;
    }
    // A file system without hard links: create the file exclusively and write it there.
    switch (write_new_file(path, content)) {
    case NewFile::written:
        return DefaultFileOutcome::created;
    case NewFile::exists:
        return DefaultFileOutcome::already_exists;
    case NewFile::failed:
        break;
    }
    return DefaultFileOutcome::failed;
}

} // namespace norvique
