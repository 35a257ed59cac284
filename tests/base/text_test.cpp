// The UTF-8 helpers: the white-space set, trimming, validation and character counting.

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <string>

#include "text.h"

namespace norvique {
namespace {

TEST(WhiteSpace, HoldsExactlyTheListedCharacters) {
    const char32_t white[] = {0x09, 0x0A,   0x0B,   0x0C,   0x0D,   0x1C,   0x1F,   0x20,   0x85,
                              0xA0, 0x1680, 0x2000, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    const char32_t other[] = {0x00,   0x08,   0x0E,   0x1B,   0x21,   0x84,
                              0x86,   0x9F,   0x180E, 0x1FFF, 0x200B, 0x200C,
                              0x2027, 0x202A, 0x2060, 0x2FFF, 0xFEFF, 0x10FFFF};
    for (char32_t c : white) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_TRUE(is_white_space(c));
    }
    for (char32_t c : other) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_FALSE(is_white_space(c));
    }
}

// The patterns that look for blanks take the set as a character class: it must hold the
// same characters as is_white_space, over every character there is.
TEST(WhiteSpace, ThePatternClassHoldsTheSameCharacters) {
    const RE2 pattern(white_space_pattern_class());
    ASSERT_TRUE(pattern.ok()) << pattern.error();
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            continue; // surrogates are no characters of a UTF-8 text
        }
        std::string text;
        append_utf8(text, c);
        const bool matched = RE2::FullMatch(text, pattern);
        if (matched != is_white_space(c)) {
            ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
        }
    }
}

TEST(Trim, RemovesWhiteSpaceAtBothEndsOnly) {
    struct Case {
        std::string text;
        std::string trimmed;
        std::size_t leading;
    };
    const Case cases[] = {
        {"  1,5+2,5 \n", "1,5+2,5", 2},
        {"\u00a0\u3000x y\u2029", "x y", 2},
        {"\ufeffx", "\ufeffx", 0},
        {" \t\r\n ", "", 5},
        {"", "", 0},
        {"é", "é", 0},
        {"\u2000é\u205f", "é", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trim(c.text), c.trimmed);
        EXPECT_EQ(leading_white_space_count(c.text), c.leading);
    }
}

// Each ASCII character at either end is cut exactly when it is in the white-space set
// (trim tells plain ASCII ends apart without decoding them).
TEST(Trim, CutsAnAsciiEndExactlyWhenItIsWhiteSpace) {
    for (char32_t c = 0; c < 0x80; ++c) {
        const std::string end(1, static_cast<char>(c));
        SCOPED_TRACE(static_cast<int>(c));
        const bool white = is_white_space(c);
        EXPECT_EQ(trim(end + "x"), white ? "x" : end + "x");
        EXPECT_EQ(trim("x" + end), white ? "x" : "x" + end);
        EXPECT_EQ(trim(end + "x" + end), white ? "x" : end + "x" + end);
        EXPECT_EQ(trim(end), white ? "" : end);
    }
}

TEST(Utf8, RejectsMalformedSequences) {
    const std::string valid[] = {"", "abc", "é€𝄞", "\u00a0", std::string("a\0b", 3)};
    const std::string invalid[] = {
        "\xff",
        "\xc3",
        "\xc3(",
        "\xc0\xaf", // overlong "/"
        "\xe0\x80\xaf",
        "\xed\xa0\x80",     // a surrogate
        "\xf4\x90\x80\x80", // beyond U+10FFFF
        "\x80",
        "\xf0\x9d\x84",
        "a\xe2\x82",
    };
    for (const std::string& text : valid) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(is_valid_utf8(text));
    }
    for (const std::string& text : invalid) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(is_valid_utf8(text));
    }
}

// ASCII is checked a word at a time: a sequence keeps its verdict at every place in a
// longer ASCII text, across and after the word boundaries.
TEST(Utf8, VerdictDoesNotDependOnThePlaceInTheText) {
    const struct {
        std::string sequence;
        bool valid;
    } cases[] = {
        {"é", true},
        {"€", true},
        {"𝄞", true},
        {"\x7f", true},
        {"\xff", false},
        {"\xc3", false},
        {"\xc0\xaf", false},
        {"\xed\xa0\x80", false},
        {"\xf4\x90\x80\x80", false},
        {"\x80", false},
        {"\xf0\x9d\x84", false},
    };
    for (const auto& c : cases) {
        for (std::size_t before = 0; before <= 17; ++before) {
            for (std::size_t after : {std::size_t{0}, std::size_t{3}, std::size_t{9}}) {
                const std::string text =
                    std::string(before, 'a') + c.sequence + std::string(after, '1');
                SCOPED_TRACE(::testing::Message() << before << " before, " << after << " after");
                EXPECT_EQ(is_valid_utf8(text), c.valid) << c.sequence;
            }
        }
    }
}

TEST(Utf8, DecodesEncodesAndCountsCharacters) {
    const std::u32string characters = {U'a',  U'é',  U'€',   U'𝄞',    0x7F,    0x80,
                                       0x7FF, 0x800, 0xFFFF, 0x10000, 0x10FFFF};
    std::string text;
    for (char32_t c : characters) {
        append_utf8(text, c);
    }
    ASSERT_TRUE(is_valid_utf8(text));
    EXPECT_EQ(code_point_count(text), characters.size());
    std::size_t pos = 0;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(byte_offset_of_code_point(text, i), pos);
        EXPECT_EQ(decode_utf8(text, pos), characters[i]);
    }
    EXPECT_EQ(pos, text.size());
    EXPECT_EQ(byte_offset_of_code_point(text, characters.size()), text.size());
    EXPECT_EQ(byte_offset_of_code_point(text, characters.size() + 5), text.size());
}

} // namespace
} // namespace norvique
