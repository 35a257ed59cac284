// The definitions file: reading it into the two tables or the two name lists, and
// creating it with its default content.

#include "definitions_file.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <utility>

#include "byte_scan.h"
#include "file_names.h"
#include "files.h"
#include "lines.h"
#include "notation.h"
#include "text.h"
#include "work_budget.h"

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
// The lists' entries give their places in the file's text in 32 bits.
static_assert(kLargestDefinitionsFile < std::uint64_t{1} << 32);

constexpr std::string_view kUtf16LittleEndianMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigEndianMark = "\xFE\xFF";

// Whether the bytes are UTF-16 text, as Notepad's "Unicode" saves it: a byte-order mark,
// or else a NUL in the same half of three quarters of the first two-byte units, as the
// letters of Latin scripts give. A UTF-8 text holds no NUL, but UTF-16 text without a mark
// can be valid UTF-8, so this is looked at before the UTF-8 check.
bool looks_like_utf16(std::string_view bytes) {
    if (bytes.starts_with(kUtf16LittleEndianMark) || bytes.starts_with(kUtf16BigEndianMark)) {
        return true;
    }
    const std::size_t units = std::min<std::size_t>(bytes.size() / 2, 256);
    std::size_t low_first = 0;
    std::size_t high_first = 0;
    for (std::size_t unit = 0; unit < units; ++unit) {
        const bool first_nul = bytes[2 * unit] == '\0';
        const bool second_nul = bytes[2 * unit + 1] == '\0';
        low_first += !first_nul && second_nul ? 1 : 0;
        high_first += first_nul && !second_nul ? 1 : 0;
    }
    return units > 0 && 4 * std::max(low_first, high_first) >= 3 * units;
}

// The bytes as lines can be taken from them, or why they cannot be used. A file that is
// not UTF-8 was saved in another encoding as a whole (the editor's "Unicode" or the
// system's code page), so the message says which and how to mend it, not a line.
Expected<std::string_view, std::string> usable_text(std::string_view bytes,
                                                    const std::filesystem::path& shown_name) {
    if (looks_like_utf16(bytes)) {
        return shown_file_name(shown_name) + " est en UTF-16 : enregistrez-le en UTF-8";
    }
    // A byte-order mark that an editor put in front of the file is no part of the first line.
    if (bytes.starts_with(kByteOrderMark)) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    if (!is_valid_utf8(bytes)) {
        return shown_file_name(shown_name) +
               " n'est pas en UTF-8 (ANSI ?) : enregistrez-le en UTF-8";
    }
    return bytes;
}

// The file's bytes: absent (nullopt), or why the file cannot be read.
Expected<std::optional<std::string>, std::string>
read_definitions_bytes(const std::filesystem::path& path) {
    return read_file_if_present(path, kLargestDefinitionsFile);
}

// One line of the file, with the marks a definition is told by, found in one pass over its
// bytes: a file of a hundred thousand lines is read at the cost of one look at each byte,
// not one search of the line per mark.
struct ScannedLine {
    static constexpr std::size_t kNone = std::string_view::npos;

    std::string_view text;      // the line, trimmed
    std::size_t equals = kNone; // the first "=" of the text
    bool more_equals = false;   // another "=" after it
    std::size_t open = kNone;   // the first "["
    std::size_t close = kNone;  // the first "]" after that "["
    bool any_close = false;     // a "]" anywhere
    bool comma_right = false;   // a "," right of the first "="
    std::size_t next = 0;       // where the next line starts in the file's text

    // A line that can be a definition: not empty, not a comment, holding "=".
    bool is_definition() const { return !text.empty() && text.front() != '\'' && equals != kNone; }
    // Both brackets on the line, in any order and place: a function's definition.
    bool is_function() const { return open != kNone && any_close; }
    // What is left of the first "=", trimmed: the name, or the function's head.
    std::string_view left() const { return trim(text.substr(0, equals)); }
};

// The marked bytes of a word: line ends and the marks, with, after the first, perhaps
// bytes that are neither (a borrow's), which the scan tells by their value.
inline byte_scan::Word marked_bytes(byte_scan::Word word) {
    using byte_scan::bytes_equal_unmasked;
    return (bytes_equal_unmasked(word, '\n') | bytes_equal_unmasked(word, '\r') |
            bytes_equal_unmasked(word, '=') | bytes_equal_unmasked(word, '[') |
            bytes_equal_unmasked(word, ']') | bytes_equal_unmasked(word, ',')) &
           byte_scan::kHighs;
}

// Takes in one byte of a line at `offset` from its start; whether it ends the line.
inline bool take_byte(ScannedLine& line, char c, std::size_t offset) {
    switch (c) {
    case '\n':
    case '\r':
        return true;
    case '=':
        line.more_equals = line.equals != ScannedLine::kNone;
        line.equals = line.more_equals ? line.equals : offset;
        return false;
    case '[':
        line.open = line.open == ScannedLine::kNone ? offset : line.open;
        return false;
    case ']':
        line.any_close = true;
        if (line.open != ScannedLine::kNone && line.close == ScannedLine::kNone) {
            line.close = offset;
        }
        return false;
    case ',':
        line.comma_right = line.comma_right || line.equals != ScannedLine::kNone;
        return false;
    default: // a borrow's mark
        return false;
    }
}

// The line that starts at `start` in `text` (which must be short of its end), ended as
// for_each_line ends it. Inlined into each loop over the lines: the line's marks then stay
// in registers.
[[gnu::always_inline]] inline ScannedLine scan_line(std::string_view text, std::size_t start) {
    ScannedLine line;
    const char* const bytes = text.data();
    const std::size_t size = text.size();
    std::size_t at = start;
    bool ended = false;
    // Lines are short and hold few marks: eight bytes at a time, each mark then in turn,
    // the lowest (first) byte's first.
    if constexpr (std::endian::native == std::endian::little) {
        for (; at + sizeof(byte_scan::Word) <= size; at += sizeof(byte_scan::Word)) {
            byte_scan::Word marks = marked_bytes(byte_scan::load(bytes + at));
            for (; marks != 0 && !ended; marks &= marks - 1) {
                const std::size_t k = static_cast<std::size_t>(std::countr_zero(marks)) / 8;
                ended = take_byte(line, bytes[at + k], at + k - start);
                at += ended ? k : 0;
            }
            if (ended) {
                break;
            }
        }
    }
    for (; !ended && at < size; ++at) {
        ended = take_byte(line, bytes[at], at - start);
        if (ended) {
            break;
        }
    }
    line.next = at + std::max<std::size_t>(line_end_length(text, at), 1);
    const std::string_view whole = text.substr(start, at - start);
    line.text = trim(whole);
    // The marks are ASCII, no part of the blanks trimmed away: their places only move by
    // what the trim took from the front.
    const std::size_t front = static_cast<std::size_t>(line.text.data() - whole.data());
    if (front != 0) {
        for (std::size_t* place : {&line.equals, &line.open, &line.close}) {
            *place = *place == ScannedLine::kNone ? *place : *place - front;
        }
    }
    return line;
}

// Calls visit(line, line_number) for each scanned line, numbered from 1, as for_each_line
// numbers them. Stops early when visit returns false.
template <class Visit> void for_each_scanned_line(std::string_view text, Visit&& visit) {
    std::size_t number = 1;
    for (std::size_t start = 0; start < text.size(); ++number) {
        const ScannedLine line = scan_line(text, start);
        if (!visit(line, number)) {
            return;
        }
        start = line.next;
    }
}

// Stores one definition line, with its number; the description of the cause when it
// cannot be taken.
std::optional<std::string_view> store_definition(const ScannedLine& definition, std::size_t number,
                                                 Definitions& out) {
    if (definition.more_equals) {
        return "plus d'un signe « = »";
    }
    const std::string_view line = definition.text;
    const std::size_t equals = definition.equals;
    const std::string_view left = definition.left();
    const std::string_view right = trim(line.substr(equals + 1));
    if (!definition.is_function()) {
        // Most values hold no comma: they are taken as they are, with no copy between.
        if (!definition.comma_right) {
            out.variables.set(left, right, number);
        } else {
            out.variables.set(left, with_decimal_points(right), number);
        }
        return std::nullopt;
    }
    // Both brackets must be left of the "=", the "]" after the "[".
    if (definition.open > equals || definition.close > equals) {
        return "définition de fonction sans « [ » suivi de « ] » avant le « = »";
    }
    // The head's places, in the trimmed left side: the trim took nothing from its front.
    const std::size_t open = definition.open;
    const std::size_t close = definition.close;
    const std::string_view params = line.substr(open + 1, close - open - 1);
    FunctionDefinition function{
        ParameterList::gathered([&](auto&& take) { for_each_list_item(params, take); }),
        with_decimal_points(right)};
    out.functions.set(trim(line.substr(0, open)), std::move(function), number);
    return std::nullopt;
}

// Why the tables are more than a file may define, if they are.
std::optional<std::string> excess_of(const Definitions& definitions,
                                     const std::filesystem::path& shown_name) {
    if (definitions.variables.size() > kMaxVariables) {
        return file_message(shown_name,
                            "trop de variables (plus de " + grouped_count(kMaxVariables) + ")");
    }
    if (definitions.functions.size() > kMaxFunctions) {
        return file_message(shown_name,
                            "trop de fonctions (plus de " + grouped_count(kMaxFunctions) + ")");
    }
    return std::nullopt;
}

// The text left of the first "=" of each definition line that `wanted` accepts.
template <class Wanted>
std::vector<std::string> read_names(std::string_view bytes, Wanted&& wanted) {
    std::vector<std::string> names;
    const auto text = usable_text(bytes, kDefinitionsFileName);
    if (!text) {
        return names;
    }
    for_each_scanned_line(text.value(), [&](const ScannedLine& line, std::size_t) {
        if (line.is_definition() && wanted(line.text)) {
            names.emplace_back(line.left());
        }
        return true;
    });
    return names;
}

// The names from the file: none when it is absent or cannot be read.
template <class Wanted>
std::vector<std::string> read_names(const std::filesystem::path& path, Wanted&& wanted) {
    const auto bytes = read_definitions_bytes(path);
    if (!bytes || !bytes.value()) {
        return {};
    }
    return read_names(std::string_view(*bytes.value()), std::forward<Wanted>(wanted));
}

bool holds_bracket(std::string_view line) {
    return line.find('[') != std::string_view::npos;
}

} // namespace

Expected<Definitions, std::string> definitions_from_text(std::string_view bytes,
                                                         const std::filesystem::path& shown_name) {
    const auto text = usable_text(bytes, shown_name);
    if (!text) {
        return text.error();
    }
    Definitions definitions;
    // Room for as many definitions as there are lines, up to one beyond each limit (where
    // reading stops).
    const std::size_t lines = line_count_bound(text.value());
    definitions.variables.reserve(std::min<std::size_t>(lines, kMaxVariables + 1));
    definitions.functions.reserve(std::min<std::size_t>(lines, kMaxFunctions + 1));
    std::optional<std::string> failure;
    for_each_scanned_line(text.value(), [&](const ScannedLine& line, std::size_t number) {
        if (!line.is_definition()) {
            return true;
        }
        if (const auto cause = store_definition(line, number, definitions)) {
            failure = file_line_message(shown_name, number, *cause);
            return false;
        }
        // Counted as the lines are read, so that a file of millions of lines costs no more
        // than one at the limit before it is refused.
        if (auto excess = excess_of(definitions, shown_name)) {
            failure = std::move(excess);
            return false;
        }
        return true;
    });
    if (failure) {
        return std::move(*failure);
    }
    // The tables are kept until the file changes, each block of them at twice its use at
    // worst as it grew.
    definitions.variables.shrink_to_fit();
    definitions.functions.shrink_to_fit();
    return definitions;
}

std::vector<std::string> function_heads_from_text(std::string_view bytes) {
    return read_names(bytes, holds_bracket);
}

std::vector<std::string> variable_names_from_text(std::string_view bytes) {
    return read_names(bytes, [](std::string_view line) { return !holds_bracket(line); });
}

DefinitionsReading read_definitions(const std::filesystem::path& path) {
    auto bytes = read_definitions_bytes(path);
    if (!bytes) {
        return {std::move(bytes).error(), true};
    }
    if (!bytes.value()) {
        return {Definitions{}};
    }
    return {definitions_from_text(*bytes.value(), path)};
}

Expected<Definitions, std::string> load_variables_and_functions(const std::filesystem::path& path) {
    return read_definitions(path).loaded;
}

std::vector<std::string> load_functions_from_file(const std::filesystem::path& path) {
    return read_names(path, holds_bracket);
}

std::vector<std::string> load_variables_from_file(const std::filesystem::path& path) {
    return read_names(path, [](std::string_view line) { return !holds_bracket(line); });
}

DefinitionLists load_definition_lists(const std::filesystem::path& path) {
    auto bytes = read_definitions_bytes(path);
    if (!bytes || !bytes.value()) {
        return {};
    }
    auto file = std::make_shared<const std::string>(std::move(*bytes.value()));
    const auto text = usable_text(*file, path);
    if (!text) {
        return {};
    }
    // The places of the entries: what the lists show is taken from the text when shown.
    auto functions = std::make_shared<std::vector<EntryList::Entry>>();
    auto variables = std::make_shared<std::vector<EntryList::Entry>>();
    // Room for every line in each list, so that neither grows by copies: the room left
    // unused is never touched, and costs the memory no page of its own.
    const std::size_t lines = line_count_bound(text.value());
    functions->reserve(lines);
    variables->reserve(lines);
    const char* const start = file->data();
    for_each_scanned_line(text.value(), [&](const ScannedLine& line, std::size_t) {
        if (line.is_definition()) {
            // The name is the line's beginning: the line is trimmed, the name is its left side.
            const std::string_view whole = line.text;
            (holds_bracket(whole) ? *functions : *variables)
                .push_back({static_cast<std::uint32_t>(whole.data() - start),
                            static_cast<std::uint32_t>(whole.size()),
                            static_cast<std::uint32_t>(line.left().size())});
        }
        return true;
    });
    return {EntryList(file, std::move(functions)), EntryList(file, std::move(variables))};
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
