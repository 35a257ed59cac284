// Line ends, and how texts are cut into lines.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lines.h"

namespace norvique {
namespace {

TEST(SplitLines, EveryLineEndAndTheLastLine) {
    struct Case {
        std::string_view text;
        std::vector<std::string_view> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\n\n", {"a", ""}},
        {"\n", {""}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"1\n2\n3\n4\n5\n6", {"1", "2", "3", "4", "5", "6"}},
        {"\r\n\r\n", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(split_lines(c.text), c.lines);
    }
}

// The line-end search and the line count bound look at eight bytes at a time: every place
// in a word, the bytes next to a line end, and the bytes close to "\n" and "\r" in value,
// against a byte loop.
TEST(NextLineEnd, FindsTheFirstLineEndWhereverItFallsInAWord) {
    const std::string alphabet = std::string("ab\n\r\x0b\x0c\x0e\x09\x8a\x8d\xff", 11) + '\0';
    std::uint32_t state = 12345;
    const auto next = [&state] {
        state = state * 1103515245U + 12345U;
        return state >> 16;
    };
    for (int round = 0; round < 2000; ++round) {
        std::string text(next() % 40, 'a');
        for (char& byte : text) {
            // Mostly plain bytes, so that line ends fall far apart as well as side by side.
            byte = next() % 4 == 0 ? alphabet[next() % alphabet.size()] : 'x';
        }
        for (std::size_t pos = 0; pos <= text.size(); ++pos) {
            std::size_t expected = pos;
            while (expected < text.size() && text[expected] != '\n' && text[expected] != '\r') {
                ++expected;
            }
            ASSERT_EQ(next_line_end(text, pos), expected)
                << ::testing::PrintToString(text) << " from " << pos;
        }
        // The bound reserves room for every line: never fewer, and one per line end byte
        // when no byte sits next to one that a borrow could mark.
        std::size_t line_ends = 0;
        bool borrow_prone = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const bool end = text[i] == '\n' || text[i] == '\r';
            line_ends += end ? 1 : 0;
            borrow_prone =
                borrow_prone || (!end && i > 0 && (text[i - 1] == '\n' || text[i - 1] == '\r'));
        }
        const std::size_t bound = line_count_bound(text);
        ASSERT_GE(bound, split_lines(text).size()) << ::testing::PrintToString(text);
        ASSERT_GE(bound, line_ends + 1) << ::testing::PrintToString(text);
        if (!borrow_prone) {
            ASSERT_EQ(bound, line_ends + 1) << ::testing::PrintToString(text);
        }
    }
}

TEST(ForEachLine, NumbersTheLinesFromOneAndStopsWhenAsked) {
    std::vector<std::pair<std::string, std::size_t>> seen;
    for_each_line("a\r\n\rb\nc\nd", [&](std::string_view line, std::size_t number) {
        seen.emplace_back(line, number);
        return line != "b";
    });
    const std::vector<std::pair<std::string, std::size_t>> expected = {{"a", 1}, {"", 2}, {"b", 3}};
    EXPECT_EQ(seen, expected);
}

TEST(LineEndLength, TellsEachLineEnd) {
    const struct {
        std::string_view text;
        std::size_t pos;
        std::size_t length;
    } cases[] = {
        {"a\r\nb", 1, 2}, {"a\rb", 1, 1}, {"a\nb", 1, 1}, {"a\n\rb", 1, 1},
        {"a\r", 1, 1},    {"ab", 1, 0},   {"ab", 2, 0},   {"", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::string(c.text)));
        EXPECT_EQ(line_end_length(c.text, c.pos), c.length);
    }
}

} // namespace
} // namespace norvique
