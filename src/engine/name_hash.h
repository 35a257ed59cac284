#pragma once
// Every name of a table in one hash table of their bytes: a text is searched at each byte
// that begins a name, for each length a name has. Made in one pass over the names, far
// cheaper than an automaton over them, and as fast on a text where few bytes begin a name
// and the names are short; suits() tells when the automaton is the better way.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "name_list.h"

namespace norvique {

class NameHash {
public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    NameHash() = default;
    // The first `count` names, in table order; an empty name is never found.
    NameHash(const NameList& names, std::size_t count);

    std::size_t longest() const { return longest_; }

    // Whether searching the text here costs no more than a few steps a byte: the bytes that
    // begin a name, times the lengths tried at each, are few beside the text.
    bool suits(std::string_view text) const {
        if (!holds_all_) {
            return false;
        }
        const std::size_t bound = kStepsPerByte * text.size() + kStepsAnyway;
        if (longest_ <= kStepsPerByte || text.size() <= bound / longest_) {
            return true; // even were every byte to begin a name
        }
        std::size_t starts = 0;
        for (const char c : text) {
            starts += first_bytes_[static_cast<unsigned char>(c)] ? 1 : 0;
        }
        return starts <= bound / longest_;
    }

    // Calls found(index) for the table index of every name among `names` (the list it was
    // made from, or one that begins with the same names) that occurs in the text, once or
    // more, in no particular order.
    template <class Found>
    void find_names(std::string_view text, const NameList& names, Found&& found) const {
        const std::size_t size = text.size();
        for (std::size_t at = 0; at < size; ++at) {
            if (!first_bytes_[static_cast<unsigned char>(text[at])]) {
                continue;
            }
            std::uint64_t hash = kSeed;
            std::size_t hashed = 0;
            for (const std::uint32_t length : lengths_) {
                if (length > size - at) {
                    break;
                }
                for (;
                     hashed < length && name_bytes_[static_cast<unsigned char>(text[at + hashed])];
                     ++hashed) {
                    hash = step(hash, text[at + hashed]);
                }
                if (hashed < length) {
                    break; // a byte that is in no name: no name this long or longer is here
                }
                const std::uint32_t first = lookup(hash, text.substr(at, length), names);
                for (std::uint32_t i = first; i != kNone; i = next_same_name(i)) {
                    found(i);
                }
            }
        }
    }

private:
    static constexpr std::size_t kStepsPerByte = 4;
    static constexpr std::size_t kStepsAnyway = 64;
    static constexpr std::uint64_t kSeed = 0xcbf29ce484222325u;

    // A slot holds an index plus one (0 for an empty slot) in its low 24 bits and the top
    // byte of the name's mixed hash above them, so that a probe compares names only on a
    // likely match: four bytes a slot keep the table of a big file in the caches.
    static constexpr std::uint32_t kIndexBits = 24;
    static constexpr std::uint32_t kIndexMask = (std::uint32_t{1} << kIndexBits) - 1;
    static std::uint32_t tag_of(std::uint64_t mix) {
        return static_cast<std::uint32_t>(mix >> 56) << kIndexBits;
    }

    static std::uint64_t step(std::uint64_t hash, char c) {
        return (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    }
    static std::uint64_t mixed(std::uint64_t hash) { return hash * 0x9e3779b97f4a7c15u; }
    static std::uint64_t hash_of(std::string_view name) {
        std::uint64_t hash = kSeed;
        for (const char c : name) {
            hash = step(hash, c);
        }
        return hash;
    }
    // The first table index of the name `key` whose hash is `hash`; kNone if none.
    std::uint32_t lookup(std::uint64_t hash, std::string_view key, const NameList& names) const {
        const std::uint64_t mix = mixed(hash);
        const std::uint32_t tag = tag_of(mix);
        for (std::size_t slot = mix & mask_;; slot = (slot + 1) & mask_) {
            const std::uint32_t s = slots_[slot];
            if (s == 0) {
                return kNone;
            }
            if ((s & ~kIndexMask) == tag && same_bytes(names[(s & kIndexMask) - 1], key)) {
                return (s & kIndexMask) - 1;
            }
        }
    }
    // Names are short: a loop here costs less than a call of memcmp.
    static bool same_bytes(std::string_view a, std::string_view b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t k = 0; k < a.size(); ++k) {
            if (a[k] != b[k]) {
                return false;
            }
        }
        return true;
    }
    std::uint32_t next_same_name(std::uint32_t i) const {
        return same_name_.empty() ? kNone : same_name_[i];
    }

    std::vector<std::uint32_t> slots_ = std::vector<std::uint32_t>(1);
    std::size_t mask_ = 0;
    // Whether every name is in the table: not for more names than its slots can tell.
    bool holds_all_ = true;
    // The lengths of the names, each once, shortest first.
    std::vector<std::uint32_t> lengths_;
    // The next table index of the same name after each index; empty when no name is
    // there twice.
    std::vector<std::uint32_t> same_name_;
    std::array<bool, 256> first_bytes_{}; // a look costs one load, unlike a bitset's
    std::array<bool, 256> name_bytes_{};  // the bytes that some name holds
    std::size_t longest_ = 0;
};

} // namespace norvique
