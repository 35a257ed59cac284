#pragma once
// A function's parameter names, all in one text: a file of a hundred thousand functions
// holds one string a function for them, most within the string itself, not a vector and
// a string per name.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace norvique {

class ParameterList {
public:
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using reference = std::string_view;
        using pointer = void;

        Iterator() = default;
        Iterator(const ParameterList* list, std::size_t i) : list_(list), i_(i) {}
        std::string_view operator*() const { return (*list_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++i_;
            return before;
        }
        bool operator==(const Iterator& other) const { return i_ == other.i_; }

    private:
        const ParameterList* list_ = nullptr;
        std::size_t i_ = 0;
    };

    ParameterList() = default;
    ParameterList(std::initializer_list<std::string_view> names)
        : ParameterList(gathered([&](auto&& take) {
              for (const std::string_view name : names) {
                  take(name);
              }
          })) {}
    ParameterList(const std::vector<std::string>& names)
        : ParameterList(gathered([&](auto&& take) {
              for (const std::string& name : names) {
                  take(name);
              }
          })) {}

    // The names that `for_each(take)` gives to `take`, in order, in one pass.
    template <class ForEach> static ParameterList gathered(ForEach&& for_each) {
        ParameterList list;
        // Where each name ends: in place for the everyday few, else in a vector.
        std::uint32_t few[kFew];
        std::vector<std::uint32_t> more;
        std::size_t count = 0;
        for_each([&](std::string_view name) {
            if (name.size() > kLargest - list.bytes_.size() || count == kLargest / kWord) {
                throw std::length_error("ParameterList: too many names");
            }
            list.bytes_.append(name);
            const auto end = static_cast<std::uint32_t>(list.bytes_.size());
            if (count < kFew) {
                few[count] = end;
            } else {
                if (more.empty()) {
                    more.assign(few, few + kFew);
                }
                more.push_back(end);
            }
            ++count;
        });
        if (count == 0) {
            return list;
        }
        const std::uint32_t* const ends = count <= kFew ? few : more.data();
        if (kWord * (count + 1) > kLargest - list.bytes_.size()) {
            throw std::length_error("ParameterList: too many names");
        }
        const std::size_t at = list.bytes_.size();
        list.bytes_.resize(at + kWord * (count + 1));
        std::memcpy(list.bytes_.data() + at, ends, kWord * count);
        put(list.bytes_.data() + at + kWord * count, count);
        return list;
    }

    std::size_t size() const { return bytes_.empty() ? 0 : get(bytes_.size() - kWord); }
    bool empty() const { return bytes_.empty(); }
    std::string_view operator[](std::size_t i) const {
        const std::size_t ends = bytes_.size() - kWord * (size() + 1);
        const std::size_t begin = i == 0 ? 0 : get(ends + kWord * (i - 1));
        return std::string_view(bytes_).substr(begin, get(ends + kWord * i) - begin);
    }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

private:
    // The names side by side, then where each ends and last their count, each in kWord
    // bytes; empty for no name.
    static constexpr std::size_t kWord = sizeof(std::uint32_t);
    static constexpr std::size_t kLargest = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t kFew = 8;

    static void put(char* at, std::size_t value) {
        const auto word = static_cast<std::uint32_t>(value);
        std::memcpy(at, &word, kWord);
    }
    std::size_t get(std::size_t at) const {
        std::uint32_t word;
        std::memcpy(&word, bytes_.data() + at, kWord);
        return word;
    }

    std::string bytes_;
};

} // namespace norvique
