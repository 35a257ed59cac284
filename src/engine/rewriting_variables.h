#pragma once
// The substitution of resolved variables, with an index that keeps it close to linear
// for definitions files of thousands of variables.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "number.h"
#include "text_edits.h"
#include "work_budget.h"

namespace norvique {

// The resolved variables as names and canonical value texts, in table order, with an
// index of the names by hash. A value given as a number is turned into its text only when
// its name is first found: a big integer's text costs far more than the integer did.
class VariableIndex {
public:
    enum class Strategy { automatic, name_by_name, indexed };

    enum class Outcome {
        replaced,
        too_much_text, // the budget's substituted bytes ran out
        too_much_work, // the budget's integer bits cannot pay for a value's text
    };

    // Appends a variable after those already held.
    void add(std::string name, std::string value_text);
    void add(std::string name, Number value);
    std::size_t size() const { return entries_.size(); }
    // Whether some name of the index (an empty one aside) begins with this byte: a text
    // holding none of the first bytes of the names is never changed by replace().
    bool is_name_start(unsigned char byte) const { return first_bytes_.test(byte); }

    // A new evaluation starts with this index. A value's text, once made, is kept for the
    // evaluations that follow, but each of them pays for it again the first time it needs
    // it, so that what an evaluation can do never depends on the ones before it.
    void begin_evaluation() const { ++evaluation_; }

    // Each name in table order, among the first `limit` ones, replaced everywhere by its
    // value text in the text the names before it left. An empty name is never replaced.
    Outcome replace(EditableText& text, std::size_t limit, WorkBudget& budget,
                    Strategy strategy = Strategy::automatic) const;

private:
    struct Entry {
        std::string name;
        std::optional<Number> value; // until its text is made
        std::string value_text;
        std::uint64_t text_cost = 0; // what making value_text costs an evaluation
        std::uint64_t paid_in = 0;   // the evaluation that last paid it
    };

    // The entry's value text, made and paid for now if it was not yet; null when the
    // budget cannot pay for it.
    const std::string* value_text_of(std::size_t index, WorkBudget& budget) const;
    Outcome replace_entry(EditableText& text, std::size_t index, WorkBudget& budget) const;

    // Smallest table index in [from, limit) whose name occurs in the text, or `limit`.
    std::size_t first_occurring(std::string_view text, std::size_t from, std::size_t limit) const;
    Outcome replace_name_by_name(EditableText& text, std::size_t from, std::size_t limit,
                                 WorkBudget& budget) const;

    mutable std::vector<Entry> entries_;
    mutable std::uint64_t evaluation_ = 1;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> by_hash_;
    struct NameLength {
        std::size_t length;
        std::uint64_t power; // the hash base to that power, which shifts a prefix hash
    };
    std::vector<NameLength> lengths_; // distinct name lengths, ascending
    std::bitset<256> first_bytes_;
};

} // namespace norvique
