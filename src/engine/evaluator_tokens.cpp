#include "evaluator_tokens.h"

#include <re2/re2.h>

namespace norvique::tokens {

namespace {

using detail::is_ascii_word_char;
using detail::is_ascii_word_start;
using detail::is_blank;
using detail::is_line_break;
using detail::is_non_ascii;
using detail::is_number_start;

// Length of the match of `pattern` anchored at `pos`, or 0.
std::size_t anchored_match(const RE2& pattern, std::string_view text, std::size_t pos) {
    re2::StringPiece match;
    if (!pattern.Match(re2::StringPiece(text.data(), text.size()), pos, text.size(),
                       RE2::ANCHOR_START, &match, 1)) {
        return 0;
    }
    return match.size();
}

// Only non-ASCII characters go through the patterns; ASCII has its own fast test.
std::size_t letter_length(std::string_view text, std::size_t pos) {
    static const RE2 letter("\\pL");
    return anchored_match(letter, text, pos);
}

std::size_t word_chars_length(std::string_view text, std::size_t pos) {
    static const RE2 word_chars("[\\pL\\pN_]+");
    return anchored_match(word_chars, text, pos);
}

// Length in bytes of the (possibly invalid) character at `pos`, for error reports.
std::size_t character_length(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = lead < 0x80    ? 1
                         : lead >= 0xF0 ? 4
                         : lead >= 0xE0 ? 3
                         : lead >= 0xC0 ? 2
                                        : 1;
    std::size_t n = 1;
    while (n < length && pos + n < text.size() &&
           (static_cast<unsigned char>(text[pos + n]) & 0xC0) == 0x80) {
        ++n;
    }
    return n;
}

// Skips blanks, and line breaks where they may be skipped. A line break that may not be
// skipped is still allowed when only blanks and line breaks follow it.
bool skip_blanks(std::string_view text, std::size_t& pos, bool skip_line_breaks) {
    while (pos < text.size()) {
        const char c = text[pos];
        if (is_blank(c) || (skip_line_breaks && is_line_break(c))) {
            ++pos;
        } else if (is_line_break(c)) {
            std::size_t rest = pos;
            while (rest < text.size() && (is_blank(text[rest]) || is_line_break(text[rest]))) {
                ++rest;
            }
            if (rest != text.size()) {
                return false;
            }
            pos = rest;
        } else {
            break;
        }
    }
    return true;
}

} // namespace

// word: (letter | "_") (letter | digit | "_")*
std::size_t word_end(std::string_view text, std::size_t pos) {
    while (pos < text.size()) {
        if (is_ascii_word_char(text[pos])) {
            ++pos;
        } else if (is_non_ascii(text[pos])) {
            const std::size_t length = word_chars_length(text, pos);
            if (length == 0) {
                break;
            }
            pos += length;
        } else {
            break;
        }
    }
    return pos;
}

Token next_token_general(std::string_view text, std::size_t& pos, bool skip_line_breaks) {
    if (!skip_blanks(text, pos, skip_line_breaks)) {
        const std::size_t at = pos;
        pos += text.compare(at, 2, "\r\n") == 0 ? 2 : 1;
        return {TokenKind::line_break, at, pos};
    }
    const std::size_t begin = pos;
    if (pos == text.size()) {
        return {TokenKind::end, begin, begin};
    }
    const char c = text[pos];
    if (is_number_start(c)) {
        return detail::read_number(text, pos);
    }
    if (is_ascii_word_start(c) || (is_non_ascii(c) && letter_length(text, pos) != 0)) {
        pos = word_end(text, pos);
        return {TokenKind::word, begin, pos};
    }
    if (detail::operator_kind(c) != TokenKind::bad_character) {
        return next_token(text, pos, skip_line_breaks); // operators are read there alone
    }
    pos += character_length(text, pos);
    return {TokenKind::bad_character, begin, pos};
}

} // namespace norvique::tokens
