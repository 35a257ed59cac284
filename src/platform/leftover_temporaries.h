#pragma once
// The name of the temporary file a rewrite of FILE works in, which a rewrite cut short
// (power loss, a killed process) leaves behind: ".FILE.norvique-tmp-" then six ASCII
// letters or digits. Hidden by the leading point, marked with the program's name: no
// name a person gives a copy of FILE ("FILE.backup", "FILE.ancien", "FILE.123456") has
// this form, and only names of exactly this form are ever removed as leftovers. On both
// systems; Windows names are wide.

#include <algorithm>
#include <string>
#include <string_view>

namespace norvique {

inline constexpr std::string_view kTemporaryMarker = ".norvique-tmp-";
inline constexpr std::size_t kTemporarySuffixLength = 6;

// ".FILE.norvique-tmp-": what comes before the six letters or digits.
template <class Char>
std::basic_string<Char> temporary_name_prefix(std::basic_string_view<Char> file_name) {
    std::basic_string<Char> prefix(1, Char('.'));
    prefix += file_name;
    prefix.append(kTemporaryMarker.begin(), kTemporaryMarker.end()); // ASCII: widens as is
    return prefix;
}

template <class Char>
bool is_leftover_temporary_name(std::basic_string_view<Char> name,
                                std::basic_string_view<Char> file_name) {
    const std::basic_string<Char> prefix = temporary_name_prefix(file_name);
    if (name.size() != prefix.size() + kTemporarySuffixLength || !name.starts_with(prefix)) {
        return false;
    }
    const std::basic_string_view<Char> suffix = name.substr(prefix.size());
    return std::all_of(suffix.begin(), suffix.end(), [](Char c) {
        return (c >= Char('a') && c <= Char('z')) || (c >= Char('A') && c <= Char('Z')) ||
               (c >= Char('0') && c <= Char('9'));
    });
}

} // namespace norvique
