#pragma once
// A table that keeps its names in the order of first insertion; a name set again takes
// the new value but keeps its place. Each name also keeps the number of the line its value
// came from, for messages (0 when it came from no file).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norvique {

template <class T> class OrderedTable {
public:
    using Entry = std::pair<std::string, T>;

    void set(std::string name, T value, std::size_t line = 0) {
        const std::uint64_t hash = hash_of(name);
        std::size_t slot = slot_of(name, hash);
        if (slot != kAbsent) {
            const std::size_t at = index_at(slot);
            entries_[at].second = std::move(value);
            lines_[at] = static_cast<std::uint32_t>(line);
            return;
        }
        if (entries_.size() + 1 > kIndexMask) {
            throw std::length_error("OrderedTable: too many names");
        }
        if (2 * (entries_.size() + 1) > slots_.size()) {
            grow();
        }
        entries_.emplace_back(std::move(name), std::move(value));
        lines_.push_back(static_cast<std::uint32_t>(line));
        hashes_.push_back(static_cast<std::uint32_t>(hash));
        place(entries_.size() - 1, hash);
    }

    const T* find(std::string_view name) const {
        const std::size_t slot = slot_of(name, hash_of(name));
        return slot == kAbsent ? nullptr : &entries_[index_at(slot)].second;
    }

    // The line of the value the name holds; 0 for a name not in the table.
    std::size_t line_of(std::string_view name) const {
        const std::size_t slot = slot_of(name, hash_of(name));
        return slot == kAbsent ? 0 : lines_[index_at(slot)];
    }
    std::size_t line(std::size_t i) const { return lines_[i]; }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    const Entry& operator[](std::size_t i) const { return entries_[i]; }

private:
    // The index is one flat array of slots, open addressing with linear probing, at most
    // half full: each slot holds an entry's position plus one (0 for an empty slot) in its
    // low 24 bits and the top byte of its name's hash above them, so that a probe compares
    // names only on a likely match. No node per name: a file of a hundred thousand names is
    // read, and let go, without a hundred thousand allocations, and four bytes a slot keep
    // the probes of such a file in the processor's caches.
    static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
    static constexpr std::uint32_t kIndexBits = 24;
    static constexpr std::uint32_t kIndexMask = (std::uint32_t{1} << kIndexBits) - 1;

    static std::uint64_t hash_of(std::string_view name) {
        return std::hash<std::string_view>{}(name);
    }
    // The tag is taken from the low 32 bits, which hashes_ keeps: the slot from the low
    // bits up, the tag from the top byte of those.
    static std::uint32_t tag_of(std::uint64_t hash) {
        return static_cast<std::uint32_t>(hash >> 24 & 0xFF) << kIndexBits;
    }
    std::size_t index_at(std::size_t slot) const { return (slots_[slot] & kIndexMask) - 1; }

    std::size_t slot_of(std::string_view name, std::uint64_t hash) const {
        if (slots_.empty()) {
            return kAbsent;
        }
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::uint32_t held = slots_[slot];
            if (held == 0) {
                return kAbsent;
            }
            if ((held & ~kIndexMask) == tag_of(hash) && entries_[index_at(slot)].first == name) {
                return slot;
            }
        }
    }

    void place(std::size_t index, std::uint64_t hash) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t slot = hash & mask;
        while (slots_[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        slots_[slot] = tag_of(hash) | static_cast<std::uint32_t>(index + 1);
    }

    void grow() {
        slots_.assign(slots_.empty() ? 16 : 2 * slots_.size(), 0);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            place(i, hashes_[i]);
        }
    }

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> lines_;  // beside the entries, so that they stay name-value pairs
    std::vector<std::uint32_t> hashes_; // the low half of each name's hash, for growing
    std::vector<std::uint32_t> slots_;
};

} // namespace norvique
