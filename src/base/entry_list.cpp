/*
 * Turns the offsets kept in each entry into views of the shared text, and copies bytes only where
 * a caller is given strings. A view from name() or line() lasts as long as that text does. An
 * index must be below size(); on a default-made list size() is 0, so the loops never touch the
 * null pointers.
 */
#include "entry_list.h"

#include "text.h"

namespace norvique {

std::string_view EntryList::name(std::size_t i) const {
    const Entry& entry = (*entries_)[i];
    return std::string_view(*text_).substr(entry.line_begin, entry.name_size);
}

std::string_view EntryList::line(std::size_t i) const {
    const Entry& entry = (*entries_)[i];
    return std::string_view(*text_).substr(entry.line_begin, entry.line_size);
}

std::string EntryList::shown_line(std::size_t i) const {
    const std::string_view whole = line(i);
    if (whole.size() <= kLongestListLine) {
        return std::string(whole); // fewer bytes than the limit: fewer characters too
    }
    // More bytes than the limit need not mean more characters: 150 "é" take 300 bytes, the offset
    // comes back as 300, and the line stays whole.
    const std::size_t end = byte_offset_of_code_point(whole, kLongestListLine);
    if (end >= whole.size()) {
        return std::string(whole);
    }
    std::string cut(whole.substr(0, end));
    cut += "…";
    return cut;
}

std::vector<std::string> EntryList::names() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) {
        out.emplace_back(name(i));
    }
    return out;
}

std::vector<std::string> EntryList::shown_lines() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::size_t i = 0; i < size(); ++i) {
        out.push_back(shown_line(i));
    }
    return out;
}

} // namespace norvique
