// Where the error marks go: the unmatched parentheses and the zero denominators, as field
// positions.

#include "error_marks.h"

#include <algorithm>
#include <string>

#include <re2/re2.h>

#include "text.h"

namespace norvique {

namespace {

// A token, blanks, "/", blanks, a token: (\d+|\w+)\s*/\s*(\d+|\w+), where the second token
// is the denominator. RE2's own \w \d \s are ASCII only, so the classes are spelled out:
// \w is [\pL\pN_], \d [0-9], and the blanks are the one white-space set of the program.
const RE2& division_pattern() {
    static const RE2 pattern([] {
        const std::string token = R"((?:[0-9]+|[\pL\pN_]+))";
        const std::string blanks = white_space_pattern_class() + "*";
        return token + blanks + "/" + blanks + token;
    }());
    return pattern;
}

// The denominator token of a whole match. Tokens hold neither "/" nor white space, so it
// is what follows the last "/" and the blanks after it; asking RE2 for the whole match
// alone keeps it on its fast path (submatches cost several times more).
std::string_view denominator_of(std::string_view match) {
    std::size_t pos = match.rfind('/') + 1;
    while (pos < match.size()) {
        std::size_t next = pos;
        if (!is_white_space(decode_utf8(match, next))) {
            break;
        }
        pos = next;
    }
    return match.substr(pos);
}

bool is_zero_token(std::string_view token) {
    return !token.empty() && token.find_first_not_of('0') == std::string_view::npos;
}

// Byte ranges of the zero denominators of the text, left to right.
std::vector<std::pair<std::size_t, std::size_t>> zero_denominators(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> found;
    if (text.find('/') == std::string_view::npos) {
        return found; // no division, no scan
    }
    const RE2& pattern = division_pattern();
    const re2::StringPiece whole(text.data(), text.size());
    re2::StringPiece match;
    std::size_t pos = 0;
    while (pos < text.size() &&
           pattern.Match(whole, pos, text.size(), RE2::UNANCHORED, &match, 1)) {
        const std::string_view denominator = denominator_of({match.data(), match.size()});
        if (is_zero_token(denominator)) {
            const auto begin = static_cast<std::size_t>(denominator.data() - text.data());
            found.emplace_back(begin, begin + denominator.size());
        }
        pos = static_cast<std::size_t>(match.data() - text.data()) + match.size();
    }
    return found;
}

} // namespace

std::vector<std::size_t> parenthesis_mark_positions(std::string_view field_text,
                                                    const EvaluationOutcome& outcome) {
    const std::size_t lead = leading_white_space_count(field_text);
    const std::size_t room = code_point_count(field_text) - lead;
    std::vector<std::size_t> positions;
    for (const std::size_t offset : outcome.error_offsets) {
        if (offset < room) {
            positions.push_back(lead + offset);
        }
    }
    return positions;
}

std::vector<std::size_t> division_mark_positions(std::string_view field_text,
                                                 const EvaluationOutcome& outcome) {
    const std::string_view text = outcome.evaluated_text;
    const std::size_t lead = leading_white_space_count(field_text);
    const std::size_t room = code_point_count(field_text) - lead;
    std::vector<std::size_t> positions;
    // Character indices are counted as the scan goes, so the whole costs one pass.
    std::size_t counted_bytes = 0;
    std::size_t counted_chars = 0;
    for (const auto& [begin, end] : zero_denominators(text)) {
        counted_chars += code_point_count(text.substr(counted_bytes, begin - counted_bytes));
        counted_bytes = begin;
        // A zero token is ASCII: one byte per character.
        for (std::size_t i = counted_chars; i < counted_chars + (end - begin); ++i) {
            if (i >= outcome.evaluated_origin.size()) {
                break;
            }
            const SourceSpan span = outcome.evaluated_origin[i];
            for (std::size_t k = span.begin; k < std::min(span.end, room); ++k) {
                positions.push_back(lead + k);
            }
        }
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

} // namespace norvique
