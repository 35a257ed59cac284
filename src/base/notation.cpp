/*
 * Rewrites decimal commas, copies list items out of their views, and groups the digits of counts.
 */
#include "notation.h"

#include "text.h"

namespace norvique {

std::string with_decimal_points(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = c == ',' ? '.' : c; // without a branch, so that it is done in vector steps
    }
    return out;
}

std::vector<std::string> split_list_items(std::string_view text) {
    std::vector<std::string> items;
    for_each_list_item(text, [&](std::string_view item) { items.emplace_back(item); });
    return items;
}

std::string grouped_count(std::uint64_t count) {
    const std::string digits = std::to_string(count);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: 1234567 gets a blank at i = 1 (6 left) and i = 4 (3
        // left). Testing i keeps 100000 from starting with one.
        if (i != 0 && (digits.size() - i) % 3 == 0) {
            out += ' ';
        }
        out += digits[i];
    }
    return out;
}

} // namespace norvique
