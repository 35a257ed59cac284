// The eight-bytes-at-a-time scans against a plain loop over the bytes: every length up to
// five words, the byte looked for at every place, next to bytes that differ from it in
// one bit or only in the high bit, and seeded random texts of all byte values.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "byte_scan.h"

namespace norvique::byte_scan {
namespace {

struct Scan {
    std::string name;
    std::function<Word(Word)> in_word;          // the word test
    std::function<bool(unsigned char)> in_byte; // the same rule, one byte at a time
};

std::vector<Scan> scans() {
    std::vector<Scan> out;
    for (const int c :
         std::initializer_list<int>{'%', '^', '\\', '[', '(', 0x01, 0x7F, 0x80, 0xA5, 0xFF}) {
        out.push_back({"bytes_equal " + std::to_string(c),
                       [c](Word w) { return bytes_equal(w, c); },
                       [c](unsigned char b) { return b == c; }});
    }
    out.push_back({"bytes_equal_but_lowest_bit (",
                   [](Word w) { return bytes_equal_but_lowest_bit(w, '('); },
                   [](unsigned char b) { return b == '(' || b == ')'; }});
    out.push_back({"bytes_equal_but_lowest_bit 0x80",
                   [](Word w) { return bytes_equal_but_lowest_bit(w, 0x80); },
                   [](unsigned char b) { return b == 0x80 || b == 0x81; }});
    out.push_back({"non_ascii_bytes", [](Word w) { return non_ascii_bytes(w); },
                   [](unsigned char b) { return b >= 0x80; }});
    return out;
}

bool plain_any(std::string_view text, const Scan& scan) {
    for (const char c : text) {
        if (scan.in_byte(static_cast<unsigned char>(c))) {
            return true;
        }
    }
    return false;
}

// Both ways of using any_word: stopping at the first word found, and gathering the marks
// of every word without stopping.
void check_text(const std::string& text, const Scan& scan) {
    const bool expected = plain_any(text, scan);
    const bool stopping = any_word(text, [&](Word w) { return scan.in_word(w) != 0; });
    Word marks = 0;
    const bool gathering = any_word(text, [&](Word w) {
        marks |= scan.in_word(w);
        return false;
    });
    ASSERT_EQ(stopping, expected) << scan.name << " in " << testing::PrintToString(text);
    ASSERT_FALSE(gathering);
    ASSERT_EQ(marks != 0, expected) << scan.name << " in " << testing::PrintToString(text);
}

// Bytes that a faulty word test could take for the one looked for: its neighbours in one
// bit, the same byte with the high bit flipped, and zero, which a short text is padded with.
std::string fillers_for(unsigned char c) {
    std::string out = {'a', ' ', '\0', '\xFF'};
    for (int bit = 0; bit < 8; ++bit) {
        out.push_back(static_cast<char>(c ^ (1 << bit)));
    }
    out.push_back(static_cast<char>(c + 1));
    out.push_back(static_cast<char>(c - 1));
    return out;
}

TEST(ByteScan, FindsWhatAPlainLoopFindsAtEveryPlace) {
    for (const Scan& scan : scans()) {
        // Find the byte the scan looks for, to place it.
        unsigned char target = 0;
        while (!scan.in_byte(target)) {
            ++target;
        }
        for (const char filler : fillers_for(target)) {
            for (std::size_t length = 0; length <= 40; ++length) {
                std::string text(length, filler);
                check_text(text, scan);
                for (std::size_t at = 0; at < length; ++at) {
                    text[at] = static_cast<char>(target);
                    check_text(text, scan);
                    text[at] = filler;
                }
            }
        }
    }
}

TEST(ByteScan, AgreesWithAPlainLoopOnRandomTexts) {
    std::mt19937 random(7321);
    const std::vector<Scan> all = scans();
    for (int round = 0; round < 3000; ++round) {
        const std::size_t length = random() % 41;
        std::string text(length, ' ');
        // Mostly ASCII, as formulas are, with now and then any byte at all.
        for (char& c : text) {
            c = static_cast<char>(random() % 8 == 0 ? random() % 256 : 32 + random() % 95);
        }
        for (const Scan& scan : all) {
            check_text(text, scan);
        }
    }
}

// The scan reads only the text's own bytes: a view into a longer buffer is not looked at
// beyond its end.
TEST(ByteScan, LooksOnlyInsideTheView) {
    const std::string buffer = "12345678901234567890(";
    for (std::size_t length = 0; length + 1 < buffer.size(); ++length) {
        const std::string_view view(buffer.data(), length);
        EXPECT_FALSE(any_word(view, [](Word w) { return bytes_equal(w, '(') != 0; })) << length;
        const std::string_view tail(buffer.data() + buffer.size() - 1 - length, length);
        EXPECT_FALSE(any_word(tail, [](Word w) { return bytes_equal(w, '(') != 0; })) << length;
    }
}

} // namespace
} // namespace norvique::byte_scan
