#pragma once
// The substitution of resolved variables, with a hash table of their names (and, for the
// texts where that would cost too much, an automaton of them) that keeps it close to
// linear in the text and the names, for definitions files of thousands of them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "evaluator.h"
#include "name_automaton.h"
#include "name_hash.h"
#include "number.h"
#include "text_edits.h"
#include "work_budget.h"

namespace norvique {

// The bits of integer results that the canonical text of `value` costs: nothing for a
// machine-size integer or a real, whose text is short.
std::uint64_t text_cost(const Number& value);

// The resolved variables as names and canonical value texts, in table order, with one
// search of all their names. A value given as a number is turned into its text only when
// its name is first found: a big integer's text costs far more than the integer did.
class VariableIndex {
public:
    // `indexed` finds the names by their hash where that is cheap and rewrites a text that
    // is its bytes only on a copy of them, handed back once; `indexed_in_place` finds them
    // by the automaton and edits the text name by name, the general way it must agree with.
    enum class Strategy { automatic, name_by_name, indexed, indexed_in_place };

    enum class Outcome {
        replaced,
        too_much_text,     // the budget's substituted bytes ran out
        too_much_work,     // the budget's integer bits cannot pay for a value's text
        too_much_scanning, // the budget's scanned bytes ran out
    };

    // A name that a later add() gives, in order: the variables resolved one by one know
    // their names before their values, and one automaton built at the first replace()
    // then serves every text until the last add().
    void announce(std::string_view name);
    // Room for this many variables, announced and added.
    void reserve(std::size_t count);
    // The names announced and added from now on are those of `names`, in order, from the
    // first one that this index does not hold yet (those it holds must be the first of
    // them): it keeps none of its own. `names` must outlive the index, or be replaced by
    // another such list before it goes (see ResolvedDefinitions).
    void borrow_names(const NameList& names);
    // Appends a variable after those already held.
    void add(std::string_view name, std::string value_text);
    void add(std::string_view name, Number value);
    // The same as add(name, arithmetic::to_number(value)), with no GMP integer made of a
    // machine integer.
    void add(std::string_view name, arithmetic::Value value);
    std::size_t size() const { return kinds_.size(); }
    // Whether some name of the index (an empty one aside) begins with this byte: a text
    // holding none of the first bytes of the names is never changed by replace().
    bool is_name_start(unsigned char byte) const { return first_bytes_[byte]; }

    // Keeps the first `count` variables as they were when they had just been added, the
    // names announced and the values after them dropped, so that resolving goes on from
    // there as if the rest had never been added: a value's text that a later variable paid
    // for is again to be paid. Only for an index that no evaluation has begun on since
    // those were added, or one whose resolving is redone (see ResolvedDefinitions).
    // With keep_names, the names announced stay, as do the automaton built over them: the
    // variables after are to be the same names again.
    void keep_first(std::size_t count, bool keep_names = false);

    // A new evaluation starts with this index. A value's text, once made, is kept for the
    // evaluations that follow, but each of them pays for it again the first time it needs
    // it, so that what an evaluation can do never depends on the ones before it.
    void begin_evaluation() const { ++evaluation_; }

    // The value that replace() would put in place of `word` and of nothing else in a text
    // whose words (runs of ASCII letters, digits and "_") are each a name held here, the
    // rest of it bytes of plain arithmetic: nothing unless every name is such a word,
    // `word` is one of them, no name before it in table order occurs inside it, and its
    // value is a non-negative machine integer or real whose canonical text has digits and
    // a point only. Names must not begin with a byte of plain arithmetic.
    std::optional<PlainOperand> plain_operand(std::string_view word) const;
    // Whether replace() leaves `word` as it is in a text whose words (runs of ASCII
    // letters, digits and "_") are each a name held here or such a word: every name is an
    // ASCII word, and none occurs inside this one.
    bool leaves_word(std::string_view word) const;
    // The longest name's length.
    std::size_t longest_name() const { return name_hash().longest(); }

    // Each name in table order, among the first `limit` ones, replaced everywhere by its
    // value text in the text the names before it left. An empty name is never replaced.
    // Every byte looked at is paid from the budget's scanned bytes.
    Outcome replace(EditableText& text, std::size_t limit, WorkBudget& budget,
                    Strategy strategy = Strategy::automatic) const;

private:
    static constexpr std::uint32_t kNoValue = std::numeric_limits<std::uint32_t>::max();

    // A value whose text costs work to make (an integer beyond 64 bits): kept as a number
    // until its name is first found, and paid for by each evaluation that needs it. Every
    // other value's text is made at once, which costs no budget and needs no number kept.
    struct CostlyValue {
        std::optional<Number> value; // until its text is made
        std::string text;            // once made
        std::uint64_t text_cost = 0; // what making the text costs an evaluation
        std::uint64_t paid_in = 0;   // the evaluation that last paid it
        // The variable whose adding paid for it first, while the index was being made (the
        // first evaluation); kNoValue if none did.
        std::uint32_t paid_while_adding = kNoValue;
    };
    // What each entry's value is beside its text: no entry holds a string of its own, so a
    // file of a hundred thousand variables costs a few bytes a variable here.
    enum class ValueKind : std::uint8_t {
        text,       // its text only (payload_ tells where it lies in texts_)
        plain_word, // a machine integer the plain way may read (payload_), no text kept
        plain_real, // a real the plain way may read, from its text (kept as for text)
        costly,     // a CostlyValue (payload_ is its place in costly_)
    };
    // A value as the plain way may read it: a non-negative machine integer, or a real whose
    // canonical text has digits and a point only; nothing otherwise.
    static std::optional<PlainOperand> plain_operand_of(const Number& value);
    static std::string_view word_text(std::int64_t value, char (&digits)[24]);

    void append_entry(std::string_view name, std::string_view value_text, ValueKind kind,
                      std::uint64_t payload);
    // The text kept for an entry whose value is neither costly nor a plain word: its place
    // in texts_ is its payload, where it begins in the high half and ends in the low one.
    std::string_view stored_text(std::size_t index) const {
        const std::uint64_t place = payload_[index];
        const auto begin = static_cast<std::uint32_t>(place >> 32);
        return std::string_view(texts_).substr(begin, static_cast<std::uint32_t>(place) - begin);
    }
    static bool holds_text(ValueKind kind) {
        return kind == ValueKind::text || kind == ValueKind::plain_real;
    }

    // The entry's value text, made and paid for now if it was not yet; nothing when the
    // budget cannot pay for it. The view holds until the next call or add().
    std::optional<std::string_view> value_text_of(std::size_t index, WorkBudget& budget) const;
    // Every occurrence of the entry's name replaced by its value text; `edits` tells what was
    // replaced (nothing when the name does not occur).
    Outcome replace_entry(EditableText& text, std::size_t index, WorkBudget& budget,
                          TextEdits& edits) const;

    // One search of all the names finds which occur; each is then replaced in turn, and
    // only the text around the values it put in is looked at again for names it made.
    // `general`: by the automaton and by edits in place, whatever the text.
    Outcome replace_indexed(EditableText& text, std::size_t limit, WorkBudget& budget,
                            bool general = false) const;
    // The same on a text that either edits in place or rewrites aside (see the .cpp).
    template <class Text>
    Outcome replace_indexed_in(Text& text, std::size_t limit, WorkBudget& budget,
                               bool general) const;
    Outcome replace_name_by_name(EditableText& text, std::size_t limit, WorkBudget& budget) const;
    const NameAutomaton& automaton() const;
    // Inline: every search asks for it.
    const NameHash& name_hash() const {
        if (!hash_ || hash_names_ != names_count_) {
            build_name_hash();
        }
        return *hash_;
    }
    void build_name_hash() const;
    // Calls found(index) for each name that occurs in the text, once or more: by the hash
    // of the names where that suits the text, else (and always when `general`) by the
    // automaton, which is built only then.
    template <class Found>
    void find_names(std::string_view text, bool general, Found&& found) const {
        if (!general && name_hash().suits(text)) {
            name_hash().find_names(text, name_list(), found);
        } else {
            automaton().find_names(text, found);
        }
    }
    // Whether every name announced or added is a run of ASCII letters, digits and "_".
    bool names_are_all_words() const;

    // Per entry, in table order: its kind and its payload; the texts of text and plain_real
    // entries side by side (a costly value's text is kept with it instead).
    std::string texts_;
    std::vector<ValueKind> kinds_;
    std::vector<std::uint64_t> payload_;
    mutable std::vector<CostlyValue> costly_;
    mutable char word_digits_[24] = {}; // the text of a plain_word value, as last given
    static constexpr std::uint64_t kFirstEvaluation = 1;
    mutable std::uint64_t evaluation_ = kFirstEvaluation;
    // The name of entry i, announced or added.
    std::string_view name(std::size_t i) const {
        return borrowed_names_ != nullptr ? (*borrowed_names_)[i] : own_names_[i];
    }
    const NameList& name_list() const {
        return borrowed_names_ != nullptr ? *borrowed_names_ : own_names_;
    }

    // The names announced or added, in table order: the first names_count_ of the borrowed
    // list, or else of the index's own.
    NameList own_names_;
    const NameList* borrowed_names_ = nullptr;
    std::size_t names_count_ = 0;
    // Built over the names when first needed, again if names were added since.
    mutable std::optional<NameAutomaton> automaton_;
    mutable std::size_t automaton_names_ = 0;
    mutable std::optional<NameHash> hash_; // the same, by the hash of the names
    mutable std::size_t hash_names_ = 0;
    mutable std::vector<std::uint32_t> pending_; // the names replace_indexed() has to try
    mutable TextEdits edits_; // a name's replacements in the text at hand, kept for their room
    mutable std::vector<std::size_t> hits_; // where the name at hand occurs, the same
    mutable std::string work_;              // the text rewritten aside, and its next form
    mutable std::string spare_;
    // Whether the first names_checked_ names are all words, for plain_operand().
    mutable std::size_t names_checked_ = 0;
    mutable bool names_are_words_ = true;
    std::array<bool, 256> first_bytes_{}; // a look costs one load, unlike a bitset's
};

} // namespace norvique
