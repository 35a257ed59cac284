// The everyday token reader against the general one: its character table against the
// character rules, and the tokens both read, one after another, from texts made of every
// byte in many places and from seeded random texts.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "evaluator_tokens.h"

namespace norvique::tokens {
namespace {

using detail::CharClass;

// Each table entry is one class, so a byte matching two of these rules would fail here. The
// comparisons of two booleans work both ways: a blank missing from the table fails, and so does a
// non-blank listed as one.
TEST(Tokens, CharacterTableFollowsTheRules) {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        SCOPED_TRACE(byte);
        const CharClass k = detail::char_class(c);
        EXPECT_EQ(k == CharClass::blank, detail::is_blank(c));
        EXPECT_EQ(k == CharClass::digit, detail::is_digit(c));
        EXPECT_EQ(k == CharClass::digit || k == CharClass::point, detail::is_number_start(c));
        EXPECT_EQ(k == CharClass::word_start, detail::is_ascii_word_start(c));
        const TokenKind op = detail::operator_kind(c);
        if (op != TokenKind::bad_character) {
            // This runs one way only. The opposite mistake, an operator class given to a byte that
            // no rule accepts, is caught by the last check of the loop.
            EXPECT_EQ(k, detail::operator_class(op));
        }
        // Line breaks and bytes beyond ASCII are the general reader's to decide.
        if (detail::is_line_break(c) || detail::is_non_ascii(c)) {
            EXPECT_EQ(k, CharClass::other);
        }
        const bool any_rule = detail::is_blank(c) || detail::is_number_start(c) ||
                              detail::is_ascii_word_start(c) || op != TokenKind::bad_character;
        EXPECT_EQ(k == CharClass::other, !any_rule);
    }
}

// Puts the compared fields into one string, so a single assertion covers them and a failure shows
// both tokens whole. A field left out here is not compared by check_same_tokens.
std::string describe(const Token& t) {
    return std::to_string(static_cast<int>(t.kind)) + " [" + std::to_string(t.begin) + "," +
           std::to_string(t.end) + ") digits " + std::to_string(t.digits) + "/" +
           std::to_string(t.digit_count) + "/" + std::to_string(t.decimals) +
           (t.exponent ? " e" : "");
}

// Kinds after which check_same_tokens reads no further. A line_break token is among them, so text
// behind a break is compared only when the mode passes over it.
bool stops(TokenKind kind) {
    return kind == TokenKind::end || kind == TokenKind::bad_character ||
           kind == TokenKind::bad_number || kind == TokenKind::line_break;
}

// Reads the whole text with both readers, token by token, in both line-break modes.
void check_same_tokens(std::string_view text) {
    for (const bool skip_line_breaks : {false, true}) {
        // Each reader keeps its own position, so neither can hide the other's drift.
        std::size_t fast_pos = 0;
        std::size_t general_pos = 0;
        // Bounds the loop even if a reader stops advancing. Three bytes allow five reads: three
        // one-byte tokens, the end token and one spare.
        for (int guard = 0; guard <= static_cast<int>(text.size()) + 1; ++guard) {
            const Token fast = next_token(text, fast_pos, skip_line_breaks);
            const Token general = next_token_general(text, general_pos, skip_line_breaks);
            // A failed ASSERT returns from this helper only; the calling test goes on with its
            // next text.
            ASSERT_EQ(describe(fast), describe(general)) << testing::PrintToString(text);
            ASSERT_EQ(fast_pos, general_pos) << testing::PrintToString(text);
            if (stops(fast.kind)) {
                break;
            }
        }
    }
}

TEST(Tokens, EverydayReaderAgreesWithTheGeneralOneOnEveryByte) {
    // Every "@" stands for the byte under test, placed at the start or end, inside a number, after
    // an unfinished one, or beside a two-byte character. Contexts with two of them double the
    // byte, so "@@" becomes "**" for the asterisk.
    const std::vector<std::string> contexts = {
        "@",   "@1",  "1@",  "1@2",       " @ ",       "@@",  "@*",   "*@",    "x@",    "@x",
        "@.5", "1.@", "1e@", "@\xC3\xA9", "\xC3\xA9@", "(@)", "@\n1", "\t@\f", "@\r\n",
    };
    for (int byte = 0; byte < 256; ++byte) {
        for (const std::string& context : contexts) {
            std::string text = context;
            for (char& c : text) {
                c = c == '@' ? static_cast<char>(byte) : c;
            }
            check_same_tokens(text);
        }
    }
}

TEST(Tokens, EverydayReaderAgreesWithTheGeneralOneOnRandomTexts) {
    // Joined pieces form longer tokens, as "*" and "*" give "**". A lone "\xC3" is a cut UTF-8
    // sequence, and the twenty nines exceed 2^64 - 1, so the digit value overflows.
    const std::vector<std::string> pieces = {
        "0",        "7",        "12",           "05",   ".",    "e", "E",  "+",
        "-",        "*",        "**",           "/",    "%",    "(", ")",  " ",
        "\t",       "\f",       "\n",           "\r\n", "_",    "x", "ab", "Z9",
        "\xC3\xA9", "\xCF\x80", "\xE2\x82\xAC", "\xFF", "\xC3", "#", ",",  "99999999999999999999",
        "1.5",      "2e-3",
    };
    std::mt19937 random(4242);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        // Gives 0 to 11 pieces, the empty text included.
        const std::size_t count = random() % 12;
        for (std::size_t k = 0; k < count; ++k) {
            text += pieces[random() % pieces.size()];
        }
        check_same_tokens(text);
    }
}

// Each operator character gives the kind the rule names, "**" by longest match.
TEST(Tokens, OperatorsFollowTheRule) {
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        const TokenKind expected = detail::operator_kind(c);
        if (expected == TokenKind::bad_character) {
            continue;
        }
        for (const bool skip_line_breaks : {false, true}) {
            // The digit after the operator keeps "*" from pairing with a second one, so exactly
            // one byte must be consumed.
            const std::string text = {c, '1'};
            std::size_t pos = 0;
            const Token fast = next_token(text, pos, skip_line_breaks);
            EXPECT_EQ(fast.kind, expected) << c;
            EXPECT_EQ(pos, 1U) << c;
        }
    }
    std::size_t pos = 0;
    EXPECT_EQ(next_token("**1", pos, false).kind, TokenKind::power);
    EXPECT_EQ(pos, 2U);
}

// Digits read eight bytes at a time against one by one: every byte in every position
// after a run of each length, and seeded random texts of digits and a few other bytes,
// read from every starting position; the value modulo 2^64 and the count must agree.
TEST(Tokens, DigitsEightAtATimeAgreeWithOneByOne) {
    // The reference: unsigned arithmetic wraps modulo 2^64, and both value and count continue from
    // what the token already holds.
    const auto one_by_one = [](std::string_view text, std::size_t i, Token& token) {
        const std::size_t first = i;
        while (i < text.size() && detail::is_digit(text[i])) {
            token.digits = token.digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
            ++i;
        }
        token.digit_count += static_cast<std::uint32_t>(i - first);
        return i;
    };
    const auto check = [&](std::string_view text) {
        for (std::size_t start = 0; start <= text.size(); ++start) {
            // Starting from nonzero fields shows that read_digits appends instead of resetting:
            // reading "78" must give 1234578 and a count of 5.
            Token fast{TokenKind::integer, 0, 0, 12345, 3};
            Token slow = fast;
            const std::size_t fast_end = detail::read_digits(text.data(), text.size(), start, fast);
            const std::size_t slow_end = one_by_one(text, start, slow);
            ASSERT_EQ(fast_end, slow_end) << text << " from " << start;
            ASSERT_EQ(fast.digits, slow.digits) << text << " from " << start;
            ASSERT_EQ(fast.digit_count, slow.digit_count) << text << " from " << start;
        }
    };
    // Lengths up to 17 cover no, one and two full blocks of eight, with remainders.
    for (int length = 0; length <= 17; ++length) {
        for (int byte = 0; byte < 256; ++byte) {
            std::string text(static_cast<std::size_t>(length), '7');
            for (int k = 0; k < length; ++k) {
                // Gives 1, 4, 7, 0, 3, 6, 9, 2, 5, 8 and repeats, so neighbouring digits differ
                // and a swap within a block changes the value.
                text[static_cast<std::size_t>(k)] = static_cast<char>('0' + (k * 3 + 1) % 10);
            }
            text += static_cast<char>(byte);
            // If the byte is a digit, the run continues through this tail, up to 28 digits, and
            // wraps; otherwise these digits must stay uncounted.
            text += "9876543210";
            check(text);
        }
    }
    std::mt19937_64 random(20261221);
    // Forty of the 48 characters are digits, which makes long runs common. "/" and ":" are the
    // ASCII neighbours of "0" and "9", where a range check off by one would show.
    const std::string alphabet = "0123456789012345678901234567890123456789/:.,e \xff\x80";
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        const auto length = random() % 40;
        for (std::uint64_t k = 0; k < length; ++k) {
            text += alphabet[random() % alphabet.size()];
        }
        check(text);
    }
}

} // namespace
} // namespace norvique::tokens
