#include "journal.h"

#include <algorithm>

#include "file_names.h"
#include "files.h"
#include "lines.h"
#include "system_encoding.h"

namespace norvique {

namespace {

// The file's own lines use the platform's line end, whatever the field gave.
std::string with_platform_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t line_end = line_end_length(text, i)) {
            out += platform_line_end();
            i += line_end;
        } else {
            out += text[i++];
        }
    }
    return out;
}

} // namespace

std::string journal_entry(std::string_view formula, const Number& value) {
    std::string value_text = to_canonical_text(value);
    std::replace(value_text.begin(), value_text.end(), '.', ',');
    std::string entry = with_platform_line_ends(formula);
    entry += " = ";
    entry += value_text;
    entry += platform_line_end();
    return entry;
}

Status log_calculation(std::string_view formula, const Number& value,
                       const std::filesystem::path& path, const std::string& codeset) {
    // Encoded whole first, so an entry the encoding cannot hold leaves the file untouched.
    Expected<std::string, std::string> bytes =
        encode_to_codeset(journal_entry(formula, value), codeset);
    if (!bytes) {
        return file_message(path, bytes.error());
    }
    return append_to_file(path, bytes.value());
}

Status log_calculation(std::string_view formula, const Number& value,
                       const std::filesystem::path& path) {
    return log_calculation(formula, value, path, system_codeset());
}

Status clear_log_file(const std::filesystem::path& path) {
    return truncate_file(path);
}

} // namespace norvique
