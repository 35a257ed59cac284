#pragma once
// What ends a line in every file the program reads or writes, and in the formula field:
// a line feed, a carriage return with a line feed, or a lone carriage return.

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <vector>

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

// Calls visit(line, line_number) for each line, numbered from 1, without its line end.
// The last line needs no line end; a text ending in a line end has no empty line after
// it. Stops early when visit returns false.
template <class Visit> void for_each_line(std::string_view text, Visit&& visit) {
    std::size_t start = 0;
    std::size_t number = 1;
    while (start < text.size()) {
        // A plain loop: find_first_of calls memchr on the set for every byte of the text.
        std::size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') {
            ++end;
        }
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
