/*
 * Gathers the views for_each_line gives; the callback returns true so that it runs to the end.
 */
#include "lines.h"

namespace norvique {

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    for_each_line(text, [&](std::string_view line, std::size_t) {
        lines.push_back(line);
        return true;
    });
    return lines;
}

} // namespace norvique
