#pragma once
// Names side by side in one text, in the order they were given.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace norvique {

// Names side by side in one text, each known by where it ends: a table of a hundred
// thousand short names costs their bytes and four more each, not a string each.
class NameList {
public:
    void reserve(std::size_t count) { ends_.reserve(count); }
    // Whether push_back(name) fits: the places are 32 bits.
    bool has_room_for(std::string_view name) const {
        return name.size() <= kLongest - text_.size();
    }
    void push_back(std::string_view name) {
        if (!has_room_for(name)) {
            throw std::length_error("NameList: too much text");
        }
        text_.append(name);
        ends_.push_back(static_cast<std::uint32_t>(text_.size()));
    }
    void shrink_to_fit() {
        text_.shrink_to_fit();
        ends_.shrink_to_fit();
    }
    std::size_t size() const { return ends_.size(); }
    std::string_view operator[](std::size_t i) const {
        const std::uint32_t begin = i == 0 ? 0 : ends_[i - 1];
        return std::string_view(text_).substr(begin, ends_[i] - begin);
    }

private:
    static constexpr std::size_t kLongest = std::numeric_limits<std::uint32_t>::max();
    std::string text_;
    std::vector<std::uint32_t> ends_;
};

} // namespace norvique
