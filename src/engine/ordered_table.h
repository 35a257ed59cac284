#pragma once
// A table that keeps its names in the order of first insertion; a name set again takes
// the new value but keeps its place. Each name also keeps the number of the line its value
// came from, for messages (0 when it came from no file).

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

    void set(std::string name, T value, std::size_t line = 0) {
        auto [it, inserted] = index_.try_emplace(name, entries_.size());
        if (inserted) {
            entries_.emplace_back(std::move(name), std::move(value));
            lines_.push_back(line);
        } else {
            entries_[it->second].second = std::move(value);
            lines_[it->second] = line;
        }
    }

    const T* find(std::string_view name) const {
        auto it = index_.find(std::string(name));
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }

    // The line of the value the name holds; 0 for a name not in the table.
    std::size_t line_of(std::string_view name) const {
        auto it = index_.find(std::string(name));
        return it == index_.end() ? 0 : lines_[it->second];
    }
    std::size_t line(std::size_t i) const { return lines_[i]; }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    const Entry& operator[](std::size_t i) const { return entries_[i]; }

private:
    std::vector<Entry> entries_;
    std::vector<std::size_t> lines_; // beside the entries, so that they stay name-value pairs
    std::unordered_map<std::string, std::size_t> index_;
};

} // namespace norvique
