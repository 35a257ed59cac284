#pragma once
// A function's parameter names in sixteen bytes, the everyday few within them and more in
// one block: a file of a hundred thousand functions holds no vector and no string per name.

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

#include "position_iterator.h"

namespace norvique {

class ParameterList {
public:
    using Iterator = PositionIterator<ParameterList, std::string_view>;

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
    ParameterList(const ParameterList& other) { copy_from(other); }
    ParameterList(ParameterList&& other) noexcept { take_from(other); }
    ParameterList& operator=(const ParameterList& other) {
        if (this != &other) {
            ParameterList copy(other);
            release();
            take_from(copy);
        }
        return *this;
    }
    ParameterList& operator=(ParameterList&& other) noexcept {
        if (this != &other) {
            release();
            take_from(other);
        }
        return *this;
    }
    ~ParameterList() { release(); }

    // The names that `for_each(take)` gives to `take`, in order, in one pass.
    template <class ForEach> static ParameterList gathered(ForEach&& for_each) {
        std::string names;
        // Where each name ends: in place for the everyday few, else in a vector.
        std::uint32_t few[kFew];
        std::vector<std::uint32_t> more;
        std::size_t count = 0;
        for_each([&](std::string_view name) {
            if (name.size() > kLargest - names.size() || count == kLargest / kWord) {
                throw std::length_error("ParameterList: too many names");
            }
            names.append(name);
            const auto end = static_cast<std::uint32_t>(names.size());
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
        const std::uint32_t* const ends = count <= kFew ? few : more.data();
        ParameterList list;
        list.count_ = static_cast<std::uint32_t>(count);
        if (count <= kLocalNames && names.size() <= kLocalBytes) {
            for (std::size_t i = 0; i < count; ++i) {
                list.local_ends_[i] = static_cast<std::uint8_t>(ends[i]);
            }
            std::memcpy(list.local_, names.data(), names.size());
            return list;
        }
        if (kWord * count > kLargest - names.size()) {
            throw std::length_error("ParameterList: too many names");
        }
        list.heap_ = new char[kWord * count + names.size()];
        list.count_ |= kOnHeap;
        std::memcpy(list.heap_, ends, kWord * count);
        std::memcpy(list.heap_ + kWord * count, names.data(), names.size());
        return list;
    }

    std::size_t size() const { return count_ & ~kOnHeap; }
    bool empty() const { return count_ == 0; }
    std::string_view operator[](std::size_t i) const {
        if (!on_heap()) {
            const std::size_t begin = i == 0 ? 0 : local_ends_[i - 1];
            return std::string_view(local_ + begin, local_ends_[i] - begin);
        }
        const char* const names = heap_ + kWord * size();
        const std::size_t begin = i == 0 ? 0 : heap_end(i - 1);
        return std::string_view(names + begin, heap_end(i) - begin);
    }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

private:
    // Up to kLocalNames names of kLocalBytes in all ("x", "a;b") are held in the object, with
    // where each ends; more in one block of their own: where each ends, in kWord bytes each,
    // then the names side by side. Sixteen bytes either way.
    static constexpr std::size_t kWord = sizeof(std::uint32_t);
    static constexpr std::size_t kLargest = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::size_t kFew = 8;
    static constexpr std::size_t kLocalNames = 4;
    static constexpr std::size_t kLocalBytes = sizeof(char*);

    // In the count, when the names are in a block of their own.
    static constexpr std::uint32_t kOnHeap = std::uint32_t{1} << 31;
    static_assert(kLargest / kWord < kOnHeap);

    bool on_heap() const { return (count_ & kOnHeap) != 0; }
    std::size_t heap_end(std::size_t i) const {
        std::uint32_t end;
        std::memcpy(&end, heap_ + kWord * i, kWord);
        return end;
    }
    std::size_t names_bytes() const {
        return empty() ? 0 : on_heap() ? heap_end(size() - 1) : local_ends_[size() - 1];
    }
    void copy_from(const ParameterList& other) {
        if (!other.on_heap()) {
            count_ = other.count_;
            std::memcpy(local_ends_, other.local_ends_, sizeof local_ends_);
            std::memcpy(local_, other.local_, sizeof local_);
            return;
        }
        const std::size_t bytes = kWord * other.size() + other.names_bytes();
        heap_ = new char[bytes];
        std::memcpy(heap_, other.heap_, bytes);
        count_ = other.count_;
    }
    void take_from(ParameterList& other) {
        count_ = other.count_;
        std::memcpy(local_ends_, other.local_ends_, sizeof local_ends_);
        std::memcpy(local_, other.local_, sizeof local_); // the block's address, if any
        other.count_ = 0;
    }
    void release() {
        if (on_heap()) {
            delete[] heap_;
        }
        count_ = 0;
    }

    std::uint32_t count_ = 0;
    std::uint8_t local_ends_[kLocalNames] = {};
    union {
        char local_[kLocalBytes] = {};
        char* heap_;
    };
};

} // namespace norvique
