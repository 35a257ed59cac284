#pragma once
// The tokens of arithmetic texts: numbers, words, operators and parentheses, read by
// longest match. Blanks are skipped here; whether a line break may be skipped is the
// reader's decision (only inside parentheses, or at either end of the text).

#include <cstddef>
#include <string_view>

namespace norvique::tokens {

enum class TokenKind {
    integer, // digits alone
    real,    // digits with a point or an exponent
    word,
    plus,
    minus,
    times,
    divide,
    remainder,
    power,
    open,
    close,
    end,
    // Not tokens: what stopped the reading.
    bad_character,
    bad_number, // an integer text with a leading zero, such as "05"
    line_break, // a line break outside parentheses, with more tokens after it
};

struct Token {
    TokenKind kind;
    std::size_t begin;
    std::size_t end;
};

// Reads the token at `pos` (after blanks) and moves `pos` past it.
Token next_token(std::string_view text, std::size_t& pos, bool skip_line_breaks);

} // namespace norvique::tokens
