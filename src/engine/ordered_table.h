#pragma once
// A table that keeps its names in the order of first insertion; a name set again takes
// the new value but keeps its place. Each name also keeps the number of the line its value
// came from, for messages (0 when it came from no file).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "name_list.h"
#include "position_iterator.h"

namespace norvique {

// The names, and values that are texts, are held side by side in one text and known by
// their places in it: a file of a hundred thousand definitions is read, and let go, as a
// few big blocks rather than a string or two per definition. An entry is therefore given
// as views of that text (and a reference to any other value), which hold until the table
// is next set.
template <class T> class OrderedTable {
    static constexpr bool kTextValues = std::is_same_v<T, std::string>;

public:
    using Value = std::conditional_t<kTextValues, std::string_view, const T&>;
    using Entry = std::pair<std::string_view, Value>;
    // What find() gives: the value, or nothing for a name not in the table.
    using Found = std::conditional_t<kTextValues, std::optional<std::string_view>, const T*>;

    using Iterator = PositionIterator<OrderedTable, Entry, std::input_iterator_tag>;

    // A text value is given as a view, copied into the table's text.
    using Given = std::conditional_t<kTextValues, std::string_view, T>;

    void set(std::string_view name, Given value, std::size_t line = 0) {
        const std::uint64_t hash = hash_of(name);
        if (const std::size_t slot = slot_of(name, hash); slot != kAbsent) {
            const std::size_t at = index_at(slot);
            store_value(at, value);
            lines_[at] = static_cast<std::uint32_t>(line);
            return;
        }
        if (names_.size() + 1 > kIndexMask) {
            throw std::length_error("OrderedTable: too many names");
        }
        if constexpr (kTextValues) {
            // Both texts are known to fit before either grows: a refusal changes nothing.
            require_room(value_texts_, value);
        }
        if (!names_.has_room_for(name)) {
            throw std::length_error("OrderedTable: too much text");
        }
        if (2 * (names_.size() + 1) > slots_.size()) {
            grow();
        }
        names_.push_back(name);
        lines_.push_back(static_cast<std::uint32_t>(line));
        if constexpr (kTextValues) {
            value_places_.push_back({});
        }
        store_value(names_.size() - 1, value);
        place(names_.size() - 1, hash);
    }

    Found find(std::string_view name) const {
        const std::size_t slot = slot_of(name, hash_of(name));
        if (slot == kAbsent) {
            return Found{};
        }
        if constexpr (kTextValues) {
            return value_at(index_at(slot));
        } else {
            return &values_[index_at(slot)];
        }
    }

    // The line of the value the name holds; 0 for a name not in the table.
    std::size_t line_of(std::string_view name) const {
        const std::size_t slot = slot_of(name, hash_of(name));
        return slot == kAbsent ? 0 : lines_[index_at(slot)];
    }
    std::size_t line(std::size_t i) const { return lines_[i]; }

    // Room for this many entries, so that the values are not moved as the table grows: the
    // room never used is never touched, and shrink_to_fit() gives it back.
    void reserve(std::size_t count) {
        names_.reserve(count);
        lines_.reserve(count);
        value_places_.reserve(kTextValues ? count : 0);
        values_.reserve(kTextValues ? 0 : count);
    }

    // Gives back the room the texts and arrays grew into beyond what they hold: for a table
    // that is read once and then kept.
    void shrink_to_fit() {
        names_.shrink_to_fit();
        lines_.shrink_to_fit();
        value_texts_.shrink_to_fit();
        value_places_.shrink_to_fit();
        values_.shrink_to_fit();
    }

    std::size_t size() const { return names_.size(); }
    bool empty() const { return names_.size() == 0; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }
    Entry operator[](std::size_t i) const { return Entry(name_at(i), value_at(i)); }
    // The names, in table order: they hold while the table lives and is not set again.
    const NameList& names() const { return names_; }

private:
    // The index is one flat array of slots, open addressing with linear probing, at most
    // half full: each slot holds an entry's position plus one (0 for an empty slot) in its
    // low 24 bits and the top byte of its name's hash above them, so that a probe compares
    // names only on a likely match. Four bytes a slot keep the probes of a big file in the
    // processor's caches.
    static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
    static constexpr std::uint32_t kIndexBits = 24;
    static constexpr std::uint32_t kIndexMask = (std::uint32_t{1} << kIndexBits) - 1;

    // Where a text value lies in value_texts_.
    struct Place {
        std::uint32_t begin = 0;
        std::uint32_t end = 0;
    };

    // Eight bytes a step, each mixed in by one multiplication, and a final mix that spreads
    // every bit over the low ones (the slot) and the tag's byte: names are short, and a
    // general-purpose string hash costs several times the rest of an insertion.
    static std::uint64_t hash_of(std::string_view name) {
        constexpr std::uint64_t kMultiplier = 0xBF58476D1CE4E5B9u;
        std::uint64_t hash = name.size() * 0x9E3779B97F4A7C15u;
        const char* at = name.data();
        std::size_t left = name.size();
        for (; left >= 8; left -= 8, at += 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            hash = (hash ^ word) * kMultiplier;
            hash ^= hash >> 31;
        }
        if (left > 0) {
            // The last one to seven bytes in two loads that may overlap, rather than a byte
            // at a time: with the length mixed in, they still tell every such tail apart.
            std::uint64_t word;
            if (left >= 4) {
                std::uint32_t low;
                std::uint32_t high;
                std::memcpy(&low, at, 4);
                std::memcpy(&high, at + left - 4, 4);
                word = std::uint64_t{low} | std::uint64_t{high} << 32;
            } else {
                word = std::uint64_t{static_cast<unsigned char>(at[0])} |
                       std::uint64_t{static_cast<unsigned char>(at[left / 2])} << 8 |
                       std::uint64_t{static_cast<unsigned char>(at[left - 1])} << 16;
            }
            hash = (hash ^ word) * kMultiplier;
        }
        hash ^= hash >> 29;
        hash *= 0x94D049BB133111EBu;
        return hash ^ (hash >> 32);
    }
    static std::uint32_t tag_of(std::uint64_t hash) {
        return static_cast<std::uint32_t>(hash >> 24 & 0xFF) << kIndexBits;
    }
    std::size_t index_at(std::size_t slot) const { return (slots_[slot] & kIndexMask) - 1; }

    std::string_view name_at(std::size_t i) const { return names_[i]; }

    Value value_at(std::size_t i) const {
        if constexpr (kTextValues) {
            const Place place = value_places_[i];
            return std::string_view(value_texts_).substr(place.begin, place.end - place.begin);
        } else {
            return values_[i];
        }
    }

    static void require_room(const std::string& text, std::string_view bytes) {
        if (bytes.size() > std::numeric_limits<std::uint32_t>::max() - text.size()) {
            throw std::length_error("OrderedTable: too much text");
        }
    }

    // Moves the value in (a text value is copied into the text).
    void store_value(std::size_t i, Given& value) {
        if constexpr (kTextValues) {
            // A value set again leaves the one before in the text: a file defines a name
            // again seldom, and its text bounds what is left so.
            require_room(value_texts_, value);
            const auto begin = static_cast<std::uint32_t>(value_texts_.size());
            value_texts_.append(value);
            value_places_[i] = {begin, static_cast<std::uint32_t>(value_texts_.size())};
        } else if (i < values_.size()) {
            values_[i] = std::move(value);
        } else {
            values_.push_back(std::move(value));
        }
    }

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
            if ((held & ~kIndexMask) == tag_of(hash) && name_at(index_at(slot)) == name) {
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

    // The names are hashed again rather than their hashes kept: growing happens a few
    // times in all, and four bytes a name would stay for good.
    void grow() {
        slots_.assign(slots_.empty() ? 16 : 2 * slots_.size(), 0);
        for (std::size_t i = 0; i < names_.size(); ++i) {
            place(i, hash_of(name_at(i)));
        }
    }

    NameList names_;
    std::vector<std::uint32_t> lines_;
    std::string value_texts_;         // text values only
    std::vector<Place> value_places_; // text values only
    std::vector<T> values_;           // other values only
    std::vector<std::uint32_t> slots_;
};

} // namespace norvique
