#pragma once
// The tokens of arithmetic texts: numbers, words, operators and parentheses, read by
// longest match. Blanks are skipped here; whether a line break may be skipped is the
// reader's decision (only inside parentheses, or at either end of the text).
//
// The everyday tokens (ASCII numbers, words and operators between plain blanks) are read
// inline through a character table; everything else (line breaks, other characters,
// letters beyond ASCII) goes through the general reader, which decides every case.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
    // Numbers only, filled by the inline reader: the digits read as one integer (modulo
    // 2^64), how many there are, how many follow the point, and whether an exponent
    // follows. `digit_count` 0 means "not filled": the number must be read from its text.
    std::uint64_t digits = 0;
    std::uint32_t digit_count = 0;
    std::uint32_t decimals = 0;
    bool exponent = false;
    // A plain field only: the number is a percentage, its "%" the token's last byte.
    bool percent = false;
    // A plain field only: the word is a call, its text running to the first "]" after
    // the "[" that follows its name; `digit_count` is then the length of the name.
    bool call = false;
};

// How the text spells the operators. The evaluator's own texts are made by the rewrites:
// "." for the decimal point, "**" for a power, "%" for a remainder. A field of plain
// arithmetic, read without those rewrites, spells them as typed: "," as well as ".",
// "^" as well as "**", "\" for a remainder, and "%" right after a number that starts with
// a digit for a percentage of it, as the rewrite of percentages reads it; there any other
// "%" (one followed by a digit or by another "%" included), letters beyond ASCII, line
// breaks and every blank but " " are no tokens at all (bad_character), and a number takes
// no exponent, since the rewrites would have given such a field another meaning. Its words
// are of ASCII letters, digits and "_" only, each a name that the caller may know; a word
// right before a "[" is a call, read whole up to the first "]" after it (what lies between
// is the caller's to read), as the finding of calls reads it.
enum class Spelling : bool { evaluator, plain_field };

// Reads the token at `pos` (after blanks) and moves `pos` past it. Decides every case.
Token next_token_general(std::string_view text, std::size_t& pos, bool skip_line_breaks);

// The end of a word whose first character has been seen at `pos`.
std::size_t word_end(std::string_view text, std::size_t pos);

namespace detail {

// The character rules, each written once: the general reader applies them directly, the
// everyday reader through the table built from them below.

constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\f';
}

constexpr bool is_line_break(char c) {
    return c == '\n' || c == '\r';
}

constexpr bool is_digit(char c) {
    return static_cast<unsigned char>(c - '0') <= 9;
}

// Digits and "." start a number.
constexpr bool is_number_start(char c) {
    return is_digit(c) || c == '.';
}

constexpr bool is_ascii_word_start(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

constexpr bool is_non_ascii(char c) {
    return (static_cast<unsigned char>(c) & 0x80) != 0;
}

// The operator a character starts ("*" may go on to "**"), else bad_character. Both
// readers read operators through next_token, from the table built with this rule.
constexpr TokenKind operator_kind(char c) {
    switch (c) {
    case '+':
        return TokenKind::plus;
    case '-':
        return TokenKind::minus;
    case '*':
        return TokenKind::times;
    case '/':
        return TokenKind::divide;
    case '%':
        return TokenKind::remainder;
    case '(':
        return TokenKind::open;
    case ')':
        return TokenKind::close;
    default:
        return TokenKind::bad_character;
    }
}

inline constexpr std::uint8_t kFirstOperatorClass = 5;

constexpr std::uint8_t operator_class_value(TokenKind kind) {
    return static_cast<std::uint8_t>(kFirstOperatorClass + static_cast<std::uint8_t>(kind));
}

enum class CharClass : std::uint8_t {
    other, // decided by the general reader
    blank,
    digit,
    point,
    word_start, // ASCII letter or "_"
    caret,      // "^", a power in a plain field only
    // The operators, one class for each kind (see operator_class).
    plus = operator_class_value(TokenKind::plus),
    minus = operator_class_value(TokenKind::minus),
    times = operator_class_value(TokenKind::times),
    divide = operator_class_value(TokenKind::divide),
    remainder = operator_class_value(TokenKind::remainder),
    open = operator_class_value(TokenKind::open),
    close = operator_class_value(TokenKind::close),
};
static_assert(static_cast<std::uint8_t>(CharClass::caret) < kFirstOperatorClass + 3);
static_assert(static_cast<std::uint8_t>(CharClass::caret) <
              static_cast<std::uint8_t>(CharClass::plus));

constexpr CharClass operator_class(TokenKind kind) {
    return static_cast<CharClass>(operator_class_value(kind));
}

constexpr CharClass classify(char c) {
    if (is_blank(c)) {
        return CharClass::blank;
    }
    if (is_digit(c)) {
        return CharClass::digit;
    }
    if (is_number_start(c)) {
        return CharClass::point;
    }
    if (is_ascii_word_start(c)) {
        return CharClass::word_start;
    }
    const TokenKind kind = operator_kind(c);
    return kind == TokenKind::bad_character ? CharClass::other : operator_class(kind);
}

constexpr std::array<CharClass, 256> make_char_classes() {
    std::array<CharClass, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        classes[static_cast<std::size_t>(c)] = classify(static_cast<char>(c));
    }
    return classes;
}

inline constexpr std::array<CharClass, 256> kCharClasses = make_char_classes();

// The classes of a plain field: those of the evaluator's texts for the bytes of plain
// arithmetic, with "," a point, "^" a caret and "\" a remainder; every other byte is
// `other`, which the field's reader refuses.
constexpr CharClass classify_in_plain_field(char c) {
    switch (c) {
    case ',':
        return CharClass::point;
    case '^':
        return CharClass::caret;
    case '\\':
        return CharClass::remainder;
    case ' ':
    case '.':
    case '+':
    case '-':
    case '*':
    case '/':
    case '(':
    case ')':
        return classify(c);
    default:
        return is_digit(c)              ? CharClass::digit
               : is_ascii_word_start(c) ? CharClass::word_start
                                        : CharClass::other;
    }
}

constexpr std::array<CharClass, 256> make_plain_field_classes() {
    std::array<CharClass, 256> classes{};
    for (int c = 0; c < 256; ++c) {
        classes[static_cast<std::size_t>(c)] = classify_in_plain_field(static_cast<char>(c));
    }
    return classes;
}

inline constexpr std::array<CharClass, 256> kPlainFieldClasses = make_plain_field_classes();

inline CharClass char_class(char c) {
    return kCharClasses[static_cast<unsigned char>(c)];
}

template <Spelling spelling> inline CharClass spelled_class(char c) {
    if constexpr (spelling == Spelling::plain_field) {
        return kPlainFieldClasses[static_cast<unsigned char>(c)];
    } else {
        return kCharClasses[static_cast<unsigned char>(c)];
    }
}

template <Spelling spelling> constexpr bool is_point(char c) {
    return c == '.' || (spelling == Spelling::plain_field && c == ',');
}

// Through the table, as it runs in the word loop of the everyday reader.
inline bool is_ascii_word_char(char c) {
    const CharClass k = char_class(c);
    return k == CharClass::word_start || k == CharClass::digit;
}

// The run of digits that starts the eight bytes `word` (the first character in its
// lowest byte): how many there are (0 to 8) and their value.
struct DigitRun {
    int count;
    std::uint64_t value;
};

static_assert(std::endian::native == std::endian::little, "the first character in the lowest byte");

inline DigitRun digit_run(std::uint64_t word) {
    // "0".."9" become 0..9; any other byte keeps a high nibble, or a low one above 9
    // (which adding 6 carries into bit 4). A carry out of a byte only starts from one
    // already marked, so the lowest mark is the first non-digit.
    const std::uint64_t values = word ^ 0x3030303030303030ULL;
    const std::uint64_t marks = (values & 0xF0F0F0F0F0F0F0F0ULL) |
                                ((values + 0x0606060606060606ULL) & 0x1010101010101010ULL);
    const int count = marks == 0 ? 8 : std::countr_zero(marks) / 8;
    if (count == 0) {
        return {0, 0};
    }
    // The digits moved to the top bytes, behind zeros, then combined pairwise: two digits
    // per 16 bits, four per 32, eight in all.
    std::uint64_t v = values << (8 * (8 - count));
    v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;
    v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL;
    v = (v * 10000 + (v >> 32)) & 0x00000000FFFFFFFFULL;
    return {count, v};
}

// Digits from `i`, added to `token.digits` (modulo 2^64, as one by one); returns the
// position after them. Eight bytes at a time while eight are left.
inline std::size_t read_digits(const char* s, std::size_t n, std::size_t i, Token& token) {
    static constexpr std::uint64_t kPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                                     100000, 1000000, 10000000, 100000000};
    std::uint64_t digits = token.digits;
    const std::size_t first = i;
    while (i + 8 <= n) {
        std::uint64_t word;
        std::memcpy(&word, s + i, sizeof word);
        const DigitRun run = digit_run(word);
        digits = digits * kPowersOfTen[run.count] + run.value;
        i += static_cast<std::size_t>(run.count);
        if (run.count < 8) {
            token.digits = digits;
            token.digit_count += static_cast<std::uint32_t>(i - first);
            return i;
        }
    }
    while (i < n && is_digit(s[i])) {
        digits = digits * 10 + static_cast<std::uint64_t>(s[i] - '0');
        ++i;
    }
    token.digits = digits;
    token.digit_count += static_cast<std::uint32_t>(i - first);
    return i;
}

// number: digits [ "." digits? ] exponent? | "." digits exponent?  (in a plain field:
// "," or "." for the point, no exponent)
template <Spelling spelling = Spelling::evaluator>
[[gnu::always_inline]] inline Token read_number(std::string_view text, std::size_t& pos) {
    const char* s = text.data();
    const std::size_t n = text.size();
    const std::size_t begin = pos;
    Token token{TokenKind::integer, begin, begin};
    std::size_t i = read_digits(s, n, pos, token);
    bool real = false;
    if (i < n && is_point<spelling>(s[i])) {
        if (i == begin && (i + 1 >= n || !is_digit(s[i + 1]))) {
            pos = begin + 1;
            return {TokenKind::bad_character, begin, begin + 1};
        }
        const std::size_t after_point = i + 1;
        i = read_digits(s, n, after_point, token);
        token.decimals = static_cast<std::uint32_t>(i - after_point);
        real = true;
    }
    if (spelling == Spelling::evaluator && i < n && (s[i] == 'e' || s[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < n && (s[j] == '+' || s[j] == '-')) {
            ++j;
        }
        if (j < n && is_digit(s[j])) {
            while (j < n && is_digit(s[j])) {
                ++j;
            }
            i = j;
            real = true;
            token.exponent = true;
        }
    }
    if constexpr (spelling == Spelling::plain_field) {
        if (i < n && s[i] == '%') {
            if (!is_digit(s[begin]) || (i + 1 < n && (is_digit(s[i + 1]) || s[i + 1] == '%'))) {
                pos = i + 1;
                return {TokenKind::bad_character, i, i + 1};
            }
            token.percent = true;
            ++i;
        }
    }
    pos = i;
    token.end = i;
    if (real) {
        token.kind = TokenKind::real;
        return token;
    }
    if (i - begin >= 2 && s[begin] == '0') {
        // Wrapped digits may read 0: past 19 digits, look at them.
        const bool all_zeros =
            i - begin <= 19
                ? token.digits == 0
                : text.substr(begin, i - begin).find_first_not_of('0') == std::string_view::npos;
        if (!all_zeros) {
            return {TokenKind::bad_number, begin, i};
        }
    }
    return token;
}

} // namespace detail

// Reads the token at `pos` (after blanks) and moves `pos` past it; the same tokens as
// next_token_general. With the spelling of a plain field, the tokens of the evaluator's
// text that the rewrites would make of the field (see Spelling).
// Always inlined: the field's reader reads every token through it, and a call per token
// costs as much as the reading itself (next_token, for the other readers).
template <Spelling spelling = Spelling::evaluator>
[[gnu::always_inline]] inline Token read_token(std::string_view text, std::size_t& pos,
                                               bool skip_line_breaks) {
    using detail::CharClass;
    const char* s = text.data();
    const std::size_t n = text.size();
    std::size_t i = pos;
    // Most tokens follow no blank: the loop over blanks is kept off their way.
    if (i < n && detail::spelled_class<spelling>(s[i]) == CharClass::blank) [[unlikely]] {
        do {
            ++i;
        } while (i < n && detail::spelled_class<spelling>(s[i]) == CharClass::blank);
    }
    if (i == n) {
        pos = i;
        return {TokenKind::end, i, i};
    }
    TokenKind kind;
    // The tables hold only the classes the switch names, every one of them (the warning
    // makes sure of it): no other value needs a test before the jump.
#pragma GCC diagnostic push
#pragma GCC diagnostic error "-Wswitch-enum"
    switch (detail::spelled_class<spelling>(s[i])) {
    case CharClass::digit:
    case CharClass::point:
        pos = i;
        return detail::read_number<spelling>(text, pos);
    case CharClass::caret:
        kind = TokenKind::power;
        break;
    case CharClass::word_start: {
        const std::size_t begin = i;
        ++i;
        while (i < n && detail::is_ascii_word_char(s[i])) {
            ++i;
        }
        if (i < n && detail::is_non_ascii(s[i])) {
            if constexpr (spelling == Spelling::plain_field) {
                pos = i + 1;
                return {TokenKind::bad_character, i, i + 1};
            }
            i = word_end(text, i);
        }
        if constexpr (spelling == Spelling::plain_field) {
            if (i < n && s[i] == '[') {
                const void* close = std::memchr(s + i + 1, ']', n - i - 1);
                if (close == nullptr) {
                    pos = i + 1;
                    return {TokenKind::bad_character, i, i + 1};
                }
                const std::size_t end =
                    static_cast<std::size_t>(static_cast<const char*>(close) - s) + 1;
                Token call{TokenKind::word, begin, end};
                call.digit_count = static_cast<std::uint32_t>(i - begin);
                call.call = true;
                pos = end;
                return call;
            }
        }
        pos = i;
        return {TokenKind::word, begin, i};
    }
    case CharClass::plus:
        kind = TokenKind::plus;
        break;
    case CharClass::minus:
        kind = TokenKind::minus;
        break;
    case CharClass::times:
        if (i + 1 < n && s[i + 1] == '*') {
            pos = i + 2;
            return {TokenKind::power, i, i + 2};
        }
        kind = TokenKind::times;
        break;
    case CharClass::divide:
        kind = TokenKind::divide;
        break;
    case CharClass::remainder:
        kind = TokenKind::remainder;
        break;
    case CharClass::open:
        kind = TokenKind::open;
        break;
    case CharClass::close:
        kind = TokenKind::close;
        break;
    case CharClass::other:
    case CharClass::blank: // skipped above
        if constexpr (spelling == Spelling::plain_field) {
            pos = i + 1;
            return {TokenKind::bad_character, i, i + 1};
        } else {
            pos = i;
            return next_token_general(text, pos, skip_line_breaks);
        }
    default:
        __builtin_unreachable();
    }
#pragma GCC diagnostic pop
    pos = i + 1;
    return {kind, i, i + 1};
}

template <Spelling spelling = Spelling::evaluator>
inline Token next_token(std::string_view text, std::size_t& pos, bool skip_line_breaks) {
    return read_token<spelling>(text, pos, skip_line_breaks);
}

} // namespace norvique::tokens
