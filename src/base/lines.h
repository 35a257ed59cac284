#pragma once
// What ends a line in every file the program reads or writes, and in the formula field:
// a line feed, a carriage return with a line feed, or a lone carriage return.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <string_view>
#include <vector>

#include "byte_scan.h"

namespace norvique {

// The bytes that can start a line end.
inline constexpr std::string_view kLineEndBytes = "\r\n";

// Length of the line end at byte `pos`: 2 for "\r\n", 1 for a lone "\n" or "\r", 0 when
// no line end starts there (or `pos` is past the end).
inline std::size_t line_end_length(std::string_view text, std::size_t pos) {
    if (pos >= text.size() || (text[pos] != '\n' && text[pos] != '\r')) {
        return 0;
    }
    return text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n' ? 2 : 1;
}

// Where the first line end at or after byte `pos` starts: the first "\n" or "\r", or
// text.size() when there is none. Lines are short, files long: eight bytes at a time.
inline std::size_t next_line_end(std::string_view text, std::size_t pos) {
    const char* s = text.data();
    const std::size_t n = text.size();
    if constexpr (std::endian::native == std::endian::little) {
        // The lowest marked byte is the first found; a borrow only marks bytes after it.
        while (pos + sizeof(byte_scan::Word) <= n) {
            const byte_scan::Word word = byte_scan::load(s + pos);
            const byte_scan::Word found = (byte_scan::bytes_equal_unmasked(word, '\n') |
                                           byte_scan::bytes_equal_unmasked(word, '\r')) &
                                          byte_scan::kHighs;
            if (found != 0) {
                return pos + static_cast<std::size_t>(std::countr_zero(found)) / 8;
            }
            pos += sizeof(byte_scan::Word);
        }
    }
    while (pos < n && s[pos] != '\n' && s[pos] != '\r') {
        ++pos;
    }
    return pos;
}

// At least the number of lines for_each_line visits in `text`, and seldom more: one more
// than the number of line end bytes, counted eight bytes at a time. To reserve room.
inline std::size_t line_count_bound(std::string_view text) {
    const char* s = text.data();
    const std::size_t n = text.size();
    std::size_t count = 1;
    std::size_t pos = 0;
    // A borrow may mark a byte after a line end byte, never miss one: the count is a bound.
    for (; pos + sizeof(byte_scan::Word) <= n; pos += sizeof(byte_scan::Word)) {
        const byte_scan::Word word = byte_scan::load(s + pos);
        const byte_scan::Word marks = (byte_scan::bytes_equal_unmasked(word, '\n') |
                                       byte_scan::bytes_equal_unmasked(word, '\r')) &
                                      byte_scan::kHighs;
        // One bit per marked byte, added up in the top byte by the multiplication.
        count += static_cast<std::size_t>(((marks >> 7) * byte_scan::kOnes) >> 56);
    }
    for (; pos < n; ++pos) {
        count += s[pos] == '\n' || s[pos] == '\r' ? 1 : 0;
    }
    return count;
}

// Calls visit(line, line_number) for each line, numbered from 1, without its line end.
// The last line needs no line end; a text ending in a line end has no empty line after
// it. Stops early when visit returns false.
template <class Visit> void for_each_line(std::string_view text, Visit&& visit) {
    std::size_t start = 0;
    std::size_t number = 1;
    while (start < text.size()) {
        const std::size_t end = next_line_end(text, start);
        if (!visit(text.substr(start, end - start), number)) {
            return;
        }
        start = end + std::max<std::size_t>(line_end_length(text, end), 1);
        ++number;
    }
}

// The lines of for_each_line, as views into `text`.
std::vector<std::string_view> split_lines(std::string_view text);

} // namespace norvique
