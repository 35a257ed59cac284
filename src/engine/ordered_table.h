#pragma once
// A table that keeps its names in the order of first insertion; a name set again takes
// the new value but keeps its place.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace norvique {

template <class T> class OrderedTable {
public:
    using Entry = std::pair<std::string, T>;

    void set(std::string name, T value) {
        auto [it, inserted] = index_.try_emplace(name, entries_.size());
        if (inserted) {
            entries_.emplace_back(std::move(name), std::move(value));
        } else {
            entries_[it->second].second = std::move(value);
        }
    }

    const T* find(std::string_view name) const {
        auto it = index_.find(std::string(name));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    const Entry& operator[](std::size_t i) const { return entries_[i]; }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

} // namespace norvique
