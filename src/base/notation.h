#pragma once
// The calculator's written notation, read the same way in a formula and in the definitions
// file: a decimal comma is a decimal point, and ";" separates a list's items.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace norvique {

// Every "," becomes "."; lengths and offsets do not change.
std::string with_decimal_points(std::string_view text);

// The items between the ";" of a list ("a; b;c"), each trimmed of white space. An empty
// text is one empty item. The text must be valid UTF-8.
std::vector<std::string> split_list_items(std::string_view text);

// A count as the messages give it, its digits grouped by threes with blanks: "100 000".
std::string grouped_count(std::uint64_t count);

} // namespace norvique
