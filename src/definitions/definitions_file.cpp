// The definitions file: reading it into the two tables or the two name lists, and
// creating it with its default content.

#include "definitions_file.h"

#include <optional>
#include <utility>

#include "file_names.h"
#include "files.h"
#include "lines.h"
#include "notation.h"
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

// Far beyond any hand-written file, and still little memory beside the evaluation's own.
constexpr std::uint64_t kLargestDefinitionsFile = 64 * kMebibyte;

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
    auto read = read_file_if_present(path, kLargestDefinitionsFile);
    if (!read || !read.value()) {
        return read;
    }
    std::string& content = *read.value();
    // A byte-order mark that an editor put in front of the file is no part of the first line.
    if (content.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0) {
        content.erase(0, kByteOrderMark.size());
    }
    if (const std::size_t line = first_invalid_line(content); line != 0) {
        return file_line_message(path, line, "caractères non UTF-8");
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
    FunctionDefinition function{split_list_items(left.substr(open + 1, close - open - 1)),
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
            failure = file_line_message(path, number, *cause);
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

DefinitionNames load_definition_names(const std::filesystem::path& path) {
    DefinitionNames names;
    auto text = read_definitions_text(path);
    if (!text || !text.value()) {
        return names;
    }
    for_each_line(*text.value(), [&](std::string_view line, std::size_t) {
        if (const auto definition = definition_line(line)) {
            (holds_bracket(*definition) ? names.functions : names.variables)
                .emplace_back(trim(definition->substr(0, definition->find('='))));
        }
        return true;
    });
    return names;
}

std::string default_definitions_content() {
    std::string content;
    for (const std::string_view line : kDefaultDefinitionsLines) {
        content += line;
        content += platform_line_end();
    }
    return content;
}

// Nothing already there is replaced, and no half-written file is ever left under the name.
Expected<CreateOutcome, std::string>
create_default_definitions_file(const std::filesystem::path& path) {
    return create_file_with_content(path, default_definitions_content());
}

} // namespace norvique
