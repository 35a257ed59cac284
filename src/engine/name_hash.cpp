#include "name_hash.h"

#include <algorithm>

namespace norvique {

NameHash::NameHash(const NameList& names, std::size_t count) {
    count = std::min(count, names.size());
    std::size_t slots = 2;
    while (slots < 2 * count) {
        slots *= 2; // at most half full: a search that finds nothing stops soon
    }
    slots_.assign(slots, Slot{});
    mask_ = slots - 1;
    std::vector<std::uint32_t> last_of_name; // per index, for names there more than once
    std::vector<bool> seen_length;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view name = names[i];
        if (name.empty()) {
            continue;
        }
        first_bytes_[static_cast<unsigned char>(name[0])] = true;
        longest_ = std::max(longest_, name.size());
        if (seen_length.size() <= name.size()) {
            seen_length.resize(name.size() + 1);
        }
        if (!seen_length[name.size()]) {
            seen_length[name.size()] = true;
            lengths_.push_back(static_cast<std::uint32_t>(name.size()));
        }
        const std::uint64_t mix = mixed(hash_of(name));
        const auto tag = static_cast<std::uint32_t>(mix >> 32);
        for (std::size_t slot = mix & mask_;; slot = (slot + 1) & mask_) {
            Slot& s = slots_[slot];
            if (s.index == kNone) {
                s = {tag, static_cast<std::uint32_t>(i)};
                break;
            }
            if (s.tag == tag && names[s.index] == name) {
                // The same name again: chained after the last index of it.
                if (same_name_.empty()) {
                    same_name_.assign(count, kNone);
                    last_of_name.assign(count, kNone);
                }
                std::uint32_t last = last_of_name[s.index];
                if (last == kNone) {
                    last = s.index;
                }
                same_name_[last] = static_cast<std::uint32_t>(i);
                last_of_name[s.index] = static_cast<std::uint32_t>(i);
                break;
            }
        }
    }
    std::sort(lengths_.begin(), lengths_.end());
    lengths_.shrink_to_fit();
}

} // namespace norvique
