#include "rewriting_variables.h"

#include <algorithm>
#include <array>

namespace norvique {

namespace {

// Below this many names, searching each name is cheaper than scanning with the index.
constexpr std::size_t kNameByNameLimit = 16;

constexpr std::uint64_t kHashBase = 0x100000001b3ULL;

std::uint64_t byte_hash(unsigned char c) {
    return c + 1;
}

std::uint64_t name_hash(std::string_view name) {
    std::uint64_t h = 0;
    for (char c : name) {
        h = h * kHashBase + byte_hash(static_cast<unsigned char>(c));
    }
    return h;
}

std::uint64_t power_of_base(std::size_t exponent) {
    std::uint64_t result = 1;
    std::uint64_t base = kHashBase;
    while (exponent > 0) {
        if (exponent & 1) {
            result *= base;
        }
        base *= base;
        exponent >>= 1;
    }
    return result;
}

// The bits of integer results that the decimal text of `value` costs: nothing for a
// machine-size integer or a real, whose text is short.
std::uint64_t text_cost(const Number& value) {
    if (!value.is_integer()) {
        return 0;
    }
    const std::uint64_t bits = mpz_sizeinbase(value.as_integer().get_mpz_t(), 2);
    return bits <= 64 ? 0 : bits * kTextConversionWeight;
}

} // namespace

void VariableIndex::add(std::string name, Number value) {
    add(std::move(name), std::string());
    Entry& entry = entries_.back();
    entry.text_cost = text_cost(value);
    entry.value = std::move(value);
}

const std::string* VariableIndex::value_text_of(std::size_t index, WorkBudget& budget) const {
    Entry& entry = entries_[index];
    if (entry.text_cost > 0 && entry.paid_in != evaluation_) {
        if (entry.text_cost > budget.integer_bits) {
            return nullptr;
        }
        budget.integer_bits -= entry.text_cost;
        entry.paid_in = evaluation_;
    }
    if (entry.value) {
        entry.value_text = to_canonical_text(*entry.value);
        entry.value.reset();
    }
    return &entry.value_text;
}

VariableIndex::Outcome VariableIndex::replace_entry(EditableText& text, std::size_t index,
                                                    WorkBudget& budget) const {
    const std::string* value_text = value_text_of(index, budget);
    if (value_text == nullptr) {
        return Outcome::too_much_work;
    }
    if (!apply_charged(text, occurrence_edits(text.str(), entries_[index].name, *value_text),
                       budget)) {
        return Outcome::too_much_text;
    }
    return Outcome::replaced;
}

void VariableIndex::add(std::string name, std::string value_text) {
    const auto index = static_cast<std::uint32_t>(entries_.size());
    if (!name.empty()) {
        by_hash_[name_hash(name)].push_back(index);
        auto at = std::lower_bound(
            lengths_.begin(), lengths_.end(), name.size(),
            [](const NameLength& held, std::size_t length) { return held.length < length; });
        if (at == lengths_.end() || at->length != name.size()) {
            lengths_.insert(at, {name.size(), power_of_base(name.size())});
        }
        first_bytes_.set(static_cast<unsigned char>(name[0]));
    }
    entries_.push_back({std::move(name), std::nullopt, std::move(value_text)});
}

std::size_t VariableIndex::first_occurring(std::string_view text, std::size_t from,
                                           std::size_t limit) const {
    const std::size_t n = text.size();
    // Prefix hashes make the hash of any substring O(1); a short formula's fit on the stack.
    std::array<std::uint64_t, 128> short_prefix;
    std::vector<std::uint64_t> long_prefix;
    std::uint64_t* prefix = short_prefix.data();
    if (n + 1 > short_prefix.size()) {
        long_prefix.resize(n + 1);
        prefix = long_prefix.data();
    }
    prefix[0] = 0;
    for (std::size_t i = 0; i < n; ++i) {
        prefix[i + 1] = prefix[i] * kHashBase + byte_hash(static_cast<unsigned char>(text[i]));
    }
    std::size_t best = limit;
    for (std::size_t p = 0; p < n; ++p) {
        if (!first_bytes_.test(static_cast<unsigned char>(text[p]))) {
            continue;
        }
        for (const auto [length, power] : lengths_) {
            if (p + length > n) {
                break;
            }
            const std::uint64_t h = prefix[p + length] - prefix[p] * power;
            auto found = by_hash_.find(h);
            if (found == by_hash_.end()) {
                continue;
            }
            for (std::uint32_t index : found->second) {
                if (index < from) {
                    continue;
                }
                if (index >= best) {
                    break;
                }
                if (entries_[index].name == text.substr(p, length)) {
                    best = index;
                    break;
                }
            }
            if (best == from) {
                return best;
            }
        }
    }
    return best;
}

VariableIndex::Outcome VariableIndex::replace_name_by_name(EditableText& text, std::size_t from,
                                                           std::size_t limit,
                                                           WorkBudget& budget) const {
    for (std::size_t i = from; i < limit; ++i) {
        const std::string& name = entries_[i].name;
        if (name.empty() || text.str().find(name) == std::string_view::npos) {
            continue; // nothing to replace: the value's text is not needed
        }
        if (const Outcome outcome = replace_entry(text, i, budget); outcome != Outcome::replaced) {
            return outcome;
        }
    }
    return Outcome::replaced;
}

VariableIndex::Outcome VariableIndex::replace(EditableText& text, std::size_t limit,
                                              WorkBudget& budget, Strategy strategy) const {
    limit = std::min(limit, entries_.size());
    std::size_t from = 0;
    while (from < limit) {
        const bool few_left = limit - from <= kNameByNameLimit;
        if (strategy == Strategy::name_by_name || (strategy == Strategy::automatic && few_left)) {
            return replace_name_by_name(text, from, limit, budget);
        }
        const std::size_t next = first_occurring(text.str(), from, limit);
        if (next == limit) {
            return Outcome::replaced;
        }
        if (const Outcome outcome = replace_entry(text, next, budget);
            outcome != Outcome::replaced) {
            return outcome;
        }
        from = next + 1;
    }
    return Outcome::replaced;
}

} // namespace norvique
