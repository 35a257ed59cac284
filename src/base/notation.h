#pragma once
// The calculator's written notation, read the same way in a formula and in the definitions
// file: a decimal comma is a decimal point, and ";" separates a list's items.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text.h"

namespace norvique {

// Every "," becomes "."; lengths and offsets do not change.
std::string with_decimal_points(std::string_view text);

// The items between the ";" of a list ("a; b;c"), each trimmed of white space. An empty
// text is one empty item. The text must be valid UTF-8.
std::vector<std::string> split_list_items(std::string_view text);

// The same items, each given to `visit` as a view of the text, in order.
template <class Visit> void for_each_list_item(std::string_view text, Visit&& visit) {
    std::size_t start = 0;
    for (;;) {
        const std::size_t semicolon = text.find(';', start);
        visit(trim(text.substr(start, semicolon - start)));
        if (semicolon == std::string_view::npos) {
            return;
        }
        start = semicolon + 1;
    }
}

// A count as the messages give it, its digits grouped by threes with blanks: "100 000".
std::string grouped_count(std::uint64_t count);

} // namespace norvique
