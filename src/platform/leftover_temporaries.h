#pragma once
// The name of the temporary file a rewrite of FILE works in, which a rewrite cut short
// (power loss, a killed process) leaves behind: FILE's name, ".", then six ASCII letters or
// digits. On both systems; Windows names are wide.

#include <algorithm>
#include <string_view>

namespace norvique {

inline constexpr std::size_t kTemporarySuffixLength = 6;

template <class Char>
bool is_leftover_temporary_name(std::basic_string_view<Char> name,
                                std::basic_string_view<Char> file_name) {
    if (name.size() != file_name.size() + 1 + kTemporarySuffixLength ||
        name.substr(0, file_name.size()) != file_name || name[file_name.size()] != Char('.')) {
        return false;
    }
    const std::basic_string_view<Char> suffix = name.substr(file_name.size() + 1);
    return std::all_of(suffix.begin(), suffix.end(), [](Char c) {
        return (c >= Char('a') && c <= Char('z')) || (c >= Char('A') && c <= Char('Z')) ||
               (c >= Char('0') && c <= Char('9'));
    });
}

} // namespace norvique
