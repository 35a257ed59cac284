/*
 * Builds the open-addressing table that lookup() probes. Each distinct name takes one slot, by
 * linear probing from its mixed hash, and further copies of it hang off its first index in
 * same_name_. The same pass gathers the byte sets and lengths by which find_names() skips hopeless
 * positions.
 */
#include "name_hash.h"

#include <algorithm>

namespace norvique {

NameHash::NameHash(const NameList& names, std::size_t count) {
    count = std::min(count, names.size());
    // A slot keeps index + 1 in 24 bits, so count must stay below the mask.
    if (count >= kIndexMask) {
        holds_all_ = false; // every text then goes to the automaton
        for (std::size_t i = 0; i < count; ++i) {
            longest_ = std::max(longest_, names[i].size());
        }
        return;
    }
    // A power of two, so that mask_ can wrap a probe: 5 names get 16 slots. The empty slots left
    // over also end every probe.
    std::size_t slots = 2;
    while (slots < 2 * count) {
        slots *= 2; // at most half full: a search that finds nothing stops soon
    }
    slots_.assign(slots, 0);
    mask_ = slots - 1;
    std::vector<std::uint32_t> last_of_name; // per index, for names there more than once
    std::vector<bool> seen_length;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view name = names[i];
        if (name.empty()) {
            continue;
        }
        first_bytes_[static_cast<unsigned char>(name[0])] = true;
        for (const char c : name) {
            name_bytes_[static_cast<unsigned char>(c)] = true;
        }
        longest_ = std::max(longest_, name.size());
        if (seen_length.size() <= name.size()) {
            seen_length.resize(name.size() + 1);
        }
        if (!seen_length[name.size()]) {
            seen_length[name.size()] = true;
            lengths_.push_back(static_cast<std::uint32_t>(name.size()));
        }
        const std::uint64_t mix = mixed(hash_of(name));
        const std::uint32_t tag = tag_of(mix);
        for (std::size_t slot = mix & mask_;; slot = (slot + 1) & mask_) {
            std::uint32_t& s = slots_[slot];
            if (s == 0) {
                s = tag | static_cast<std::uint32_t>(i + 1);
                break;
            }
            if ((s & ~kIndexMask) == tag && names[(s & kIndexMask) - 1] == name) {
                const std::uint32_t first = (s & kIndexMask) - 1;
                // The same name again: chained after the last index of it.
                if (same_name_.empty()) {
                    same_name_.assign(count, kNone);
                    last_of_name.assign(count, kNone);
                }
                // For a name at 2, 5 and 9, same_name_[2] becomes 5, then same_name_[5] becomes 9;
                // last_of_name[2] spares walking the chain.
                std::uint32_t last = last_of_name[first];
                if (last == kNone) {
                    last = first;
                }
                same_name_[last] = static_cast<std::uint32_t>(i);
                last_of_name[first] = static_cast<std::uint32_t>(i);
                break;
            }
        }
    }
    // find_names() extends one running hash from length to length and stops at the first that does
    // not fit, so they must ascend.
    std::sort(lengths_.begin(), lengths_.end());
    lengths_.shrink_to_fit();
}

} // namespace norvique
