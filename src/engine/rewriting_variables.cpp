#include "rewriting_variables.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <utility>
#include <variant>

#include "word_integer.h"

namespace norvique {

namespace {

// Up to this many names, searching each name is cheaper than building the automaton.
constexpr std::size_t kNameByNameLimit = 16;

// A text up to this long is looked over after each replacement for a byte that begins a
// name: a value's text, once its names are replaced, has none left, and the names still
// to be tried then cannot occur. Longer texts are not looked over each time, which could
// cost their length at every replacement.
constexpr std::size_t kLookedOverText = 256;

// The room for so many edits is kept from one text to the next: an everyday value puts in
// a few.
constexpr std::size_t kKeptEdits = 64;

// The names replace_indexed() has yet to try, each once, smallest table index first. A
// text holds a few of them: those are kept in order as they come, found mostly in order,
// and a heap takes over only once more are waiting, so that a text of many names stays
// close to linear. The names pushed after one is taken all come after it in table order.
class PendingNames {
public:
    // `room` is cleared and used for the names, kept for its room between texts.
    explicit PendingNames(std::vector<std::uint32_t>& room) : names_(room) { names_.clear(); }

    bool empty() const { return heap_ ? names_.empty() : first_ == names_.size(); }

    void push(std::uint32_t i) {
        if (!heap_ && (first_ == names_.size() || names_.back() < i)) {
            names_.push_back(i); // the everyday case: found in table order
            return;
        }
        push_out_of_order(i);
    }

    // The number of names waiting, if they are kept in order (each once); else nothing.
    std::optional<std::size_t> waiting() const {
        return heap_ ? std::nullopt : std::optional<std::size_t>(names_.size() - first_);
    }
    void clear() {
        names_.clear();
        first_ = 0;
    }

    // Takes the smallest name waiting; not to be called when none is.
    std::uint32_t pop() {
        if (!heap_) {
            const std::uint32_t i = names_[first_++];
            if (first_ == names_.size()) {
                names_.clear();
                first_ = 0;
            }
            return i;
        }
        // The heap may hold a name more than once: each copy goes with it.
        const std::uint32_t i = names_.front();
        while (!names_.empty() && names_.front() == i) {
            std::pop_heap(names_.begin(), names_.end(), std::greater<>());
            names_.pop_back();
        }
        return i;
    }

private:
    [[gnu::noinline]] void push_out_of_order(std::uint32_t i) {
        if (!heap_) {
            if (names_.size() - first_ < kInOrder) {
                const auto at = std::upper_bound(names_.begin() + first_offset(), names_.end(), i);
                if (at == names_.begin() + first_offset() || *(at - 1) != i) {
                    names_.insert(at, i);
                }
                return;
            }
            names_.erase(names_.begin(), names_.begin() + first_offset());
            first_ = 0;
            std::make_heap(names_.begin(), names_.end(), std::greater<>());
            heap_ = true;
        }
        names_.push_back(i);
        std::push_heap(names_.begin(), names_.end(), std::greater<>());
    }

    static constexpr std::size_t kInOrder = 16;
    std::ptrdiff_t first_offset() const { return static_cast<std::ptrdiff_t>(first_); }

    std::vector<std::uint32_t>& names_;
    std::size_t first_ = 0; // kept in order: names_[first_, end) are waiting, ascending
    bool heap_ = false;
};

} // namespace

// The canonical text of a non-negative machine integer, its decimal digits (as
// to_canonical_text gives it, without GMP's conversion and its allocations).
std::string_view VariableIndex::word_text(std::int64_t value, char (&digits)[24]) {
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string_view(digits, static_cast<std::size_t>(end - digits));
}

std::uint64_t text_cost(const Number& value) {
    if (!value.is_integer()) {
        return 0;
    }
    const std::uint64_t bits = mpz_sizeinbase(value.as_integer().get_mpz_t(), 2);
    return bits <= 64 ? 0 : bits * kTextConversionWeight;
}

void VariableIndex::announce(std::string_view name) {
    if (borrowed_names_ == nullptr) {
        own_names_.push_back(name);
    }
    ++names_count_;
}

void VariableIndex::borrow_names(const NameList& names) {
    borrowed_names_ = &names;
    own_names_ = NameList();
}

void VariableIndex::reserve(std::size_t count) {
    if (borrowed_names_ == nullptr) {
        own_names_.reserve(count);
    }
    kinds_.reserve(count);
    payload_.reserve(count);
}

void VariableIndex::add(std::string_view name, Number value) {
    const std::uint64_t cost = text_cost(value);
    if (cost == 0) {
        const std::optional<PlainOperand> plain = plain_operand_of(value);
        if (!plain) {
            append_entry(name, to_canonical_text(value), ValueKind::text, 0);
        } else if (plain->is_integer) {
            // Its text is its digits, written when needed: none is kept.
            append_entry(name, {}, ValueKind::plain_word,
                         static_cast<std::uint64_t>(plain->integer));
        } else {
            // Its canonical text gives its value back: the shortest digits that do.
            append_entry(name, to_canonical_text(value), ValueKind::plain_real, 0);
        }
        return;
    }
    append_entry(name, {}, ValueKind::costly, costly_.size());
    costly_.push_back({std::move(value), {}, cost});
}

void VariableIndex::add(std::string_view name, arithmetic::Value value) {
    if (const auto* word = std::get_if<arithmetic::machine::Word>(&value); word && *word >= 0) {
        // What plain_operand_of() makes of such an integer, its text written when needed.
        append_entry(name, {}, ValueKind::plain_word, static_cast<std::uint64_t>(*word));
        return;
    }
    add(name, arithmetic::to_number(std::move(value)));
}

void VariableIndex::add(std::string_view name, std::string value_text) {
    append_entry(name, value_text, ValueKind::text, 0);
}

void VariableIndex::append_entry(std::string_view name, std::string_view value_text, ValueKind kind,
                                 std::uint64_t payload) {
    if (value_text.size() > std::numeric_limits<std::uint32_t>::max() - texts_.size()) {
        throw std::length_error("VariableIndex: too much value text");
    }
    if (!name.empty()) {
        first_bytes_[static_cast<unsigned char>(name[0])] = true;
    }
    if (kinds_.size() == names_count_) {
        announce(name); // not announced before
    }
    if (holds_text(kind)) {
        const std::uint64_t begin = texts_.size();
        texts_.append(value_text);
        payload = begin << 32 | texts_.size();
    }
    kinds_.push_back(kind);
    payload_.push_back(payload);
}

void VariableIndex::keep_first(std::size_t count, bool keep_names) {
    count = std::min(count, kinds_.size());
    std::size_t costly_kept = 0;
    std::size_t texts_kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        costly_kept = kinds_[i] == ValueKind::costly ? payload_[i] + 1 : costly_kept;
        texts_kept = holds_text(kinds_[i]) ? static_cast<std::uint32_t>(payload_[i]) : texts_kept;
    }
    texts_.resize(texts_kept);
    kinds_.resize(count);
    payload_.resize(count);
    costly_.resize(costly_kept);
    evaluation_ = kFirstEvaluation;
    for (CostlyValue& costly : costly_) {
        if (costly.paid_while_adding >= count) {
            costly.paid_while_adding = kNoValue;
        }
        costly.paid_in = costly.paid_while_adding != kNoValue ? kFirstEvaluation : 0;
    }
    first_bytes_.fill(false);
    for (std::size_t i = 0; i < count; ++i) {
        if (!name(i).empty()) {
            first_bytes_[static_cast<unsigned char>(name(i)[0])] = true;
        }
    }
    if (keep_names) {
        return;
    }
    if (borrowed_names_ == nullptr) {
        NameList kept_names;
        kept_names.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            kept_names.push_back(own_names_[i]);
        }
        own_names_ = std::move(kept_names);
    }
    names_count_ = count;
    automaton_.reset();
    automaton_names_ = 0;
    hash_.reset();
    hash_names_ = 0;
    // The names are told anew from here on: whether they are all words is asked again.
    names_checked_ = 0;
    names_are_words_ = true;
}

std::optional<std::string_view> VariableIndex::value_text_of(std::size_t index,
                                                             WorkBudget& budget) const {
    switch (kinds_[index]) {
    case ValueKind::plain_word:
        return word_text(static_cast<std::int64_t>(payload_[index]), word_digits_);
    case ValueKind::text:
    case ValueKind::plain_real:
        return stored_text(index);
    case ValueKind::costly:
        break;
    }
    CostlyValue& costly = costly_[payload_[index]];
    if (costly.paid_in != evaluation_) {
        if (costly.text_cost > budget.integer_bits) {
            return std::nullopt;
        }
        budget.integer_bits -= costly.text_cost;
        costly.paid_in = evaluation_;
        if (evaluation_ == kFirstEvaluation && costly.paid_while_adding == kNoValue) {
            costly.paid_while_adding = static_cast<std::uint32_t>(kinds_.size());
        }
    }
    if (costly.value) {
        costly.text = to_canonical_text(*costly.value);
        costly.value.reset();
    }
    return std::string_view(costly.text);
}

bool VariableIndex::leaves_word(std::string_view word) const {
    if (!names_are_all_words()) {
        return false;
    }
    bool found = false;
    find_names(word, false, [&](std::uint32_t) { found = true; });
    return !found;
}

bool VariableIndex::names_are_all_words() const {
    // Every name of a big table is looked at once: a byte is told by one look in a table.
    static constexpr std::array<bool, 256> kWordByte = [] {
        std::array<bool, 256> word{};
        for (int c = 0; c < 256; ++c) {
            word[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_';
        }
        return word;
    }();
    for (; names_checked_ < names_count_ && names_are_words_; ++names_checked_) {
        for (const char c : name(names_checked_)) {
            names_are_words_ = names_are_words_ && kWordByte[static_cast<unsigned char>(c)];
        }
    }
    return names_are_words_;
}

std::optional<PlainOperand> VariableIndex::plain_operand(std::string_view word) const {
    if (!names_are_all_words()) {
        return std::nullopt;
    }
    // Every name found inside the word: the word itself must be the first in table order.
    std::optional<std::uint32_t> first;
    std::optional<std::uint32_t> itself;
    find_names(word, false, [&](std::uint32_t i) {
        first = first ? std::min(*first, i) : i;
        if (name(i).size() == word.size()) {
            itself = i;
        }
    });
    if (!itself || *first != *itself || *itself >= kinds_.size()) {
        return std::nullopt;
    }
    PlainOperand operand;
    switch (kinds_[*itself]) {
    case ValueKind::plain_word:
        operand.integer = static_cast<std::int64_t>(payload_[*itself]);
        return operand;
    case ValueKind::plain_real: {
        operand.is_integer = false;
        const std::string_view text = stored_text(*itself);
        std::from_chars(text.data(), text.data() + text.size(), operand.real);
        return operand;
    }
    case ValueKind::text:
    case ValueKind::costly:
        break;
    }
    return std::nullopt;
}

std::optional<PlainOperand> VariableIndex::plain_operand_of(const Number& value) {
    PlainOperand operand;
    if (value.is_integer()) {
        const mpz_srcptr z = value.as_integer().get_mpz_t();
        if (mpz_sgn(z) < 0 || !arithmetic::machine::fits_word(z)) {
            return std::nullopt;
        }
        operand.integer = arithmetic::machine::get_word(z);
        return operand;
    }
    // Between 1e-3 and 1e15, and at +0.0, the canonical text has no exponent and no sign.
    const double real = value.as_real();
    if (!(real == 0 && !std::signbit(real)) && !(real >= 1e-3 && real < 1e15)) {
        return std::nullopt;
    }
    operand.is_integer = false;
    operand.real = real;
    return operand;
}

VariableIndex::Outcome VariableIndex::replace_entry(EditableText& text, std::size_t index,
                                                    WorkBudget& budget, TextEdits& edits) const {
    occurrence_edits(text.str(), name(index), {}, edits);
    if (edits.empty()) {
        return Outcome::replaced; // nothing to replace: the value's text is not needed
    }
    const std::optional<std::string_view> value_text = value_text_of(index, budget);
    if (!value_text) {
        return Outcome::too_much_work;
    }
    for (TextEdit& edit : edits) {
        edit.replacement = *value_text;
    }
    if (!apply_charged(text, edits, budget)) {
        return Outcome::too_much_text;
    }
    return Outcome::replaced;
}

void VariableIndex::build_name_hash() const {
    hash_.emplace(name_list(), names_count_);
    hash_names_ = names_count_;
}

const NameAutomaton& VariableIndex::automaton() const {
    if (!automaton_ || automaton_names_ != names_count_) {
        automaton_.emplace(name_list(), names_count_);
        automaton_names_ = names_count_;
    }
    return *automaton_;
}

VariableIndex::Outcome VariableIndex::replace_name_by_name(EditableText& text, std::size_t limit,
                                                           WorkBudget& budget) const {
    for (std::size_t i = 0; i < limit; ++i) {
        if (name(i).empty()) {
            continue; // an empty name would match between every two characters
        }
        if (!charge_scan(budget, text.str().size())) {
            return Outcome::too_much_scanning;
        }
        if (const Outcome outcome = replace_entry(text, i, budget, edits_);
            outcome != Outcome::replaced) {
            return outcome;
        }
    }
    return Outcome::replaced;
}

namespace {

// The text replace_indexed() rewrites, changed in place by edits: a text that keeps more
// than its bytes (where each came from) must see each name's replacements as edits.
class EditsInPlace {
public:
    EditsInPlace(EditableText& text, TextEdits& edits) : text_(text), edits_(edits) {}
    std::string_view str() const { return text_.str(); }
    // Each of `hits` (where the name begins, in order, disjoint) replaced by `value`.
    void replace(const std::vector<std::size_t>& hits, std::size_t name_size,
                 std::string_view value) {
        edits_.clear();
        for (const std::size_t at : hits) {
            edits_.push_back({at, at + name_size, std::string(value)});
        }
        text_.apply(edits_);
    }
    void finish() {}

private:
    EditableText& text_;
    TextEdits& edits_;
};

// The same on a copy of the bytes, made in two buffers in turn and handed to the text once
// at the end: no edit list and no string per replacement.
class EditsAside {
public:
    EditsAside(EditableText& text, std::string& work, std::string& spare)
        : text_(text), work_(work), spare_(spare), view_(text.str()) {}
    std::string_view str() const { return view_; }
    void replace(const std::vector<std::size_t>& hits, std::size_t name_size,
                 std::string_view value) {
        spare_.clear();
        std::size_t kept_from = 0;
        for (const std::size_t at : hits) {
            spare_.append(view_.substr(kept_from, at - kept_from));
            spare_.append(value);
            kept_from = at + name_size;
        }
        spare_.append(view_.substr(kept_from));
        work_.swap(spare_);
        view_ = work_;
        changed_ = true;
    }
    void finish() {
        if (changed_) {
            text_.become(work_);
        }
    }

private:
    EditableText& text_;
    std::string& work_;
    std::string& spare_;
    std::string_view view_;
    bool changed_ = false;
};

} // namespace

template <class Text>
VariableIndex::Outcome VariableIndex::replace_indexed_in(Text& text, std::size_t limit,
                                                         WorkBudget& budget, bool general) const {
    if (!charge_scan(budget, text.str().size())) {
        return Outcome::too_much_scanning;
    }
    // The names that may occur in the text, smallest table index first. A name occurs in
    // the text a replacement leaves only if it occurred before or touches a value put in:
    // the bytes it spans would otherwise all be bytes of the text before, side by side.
    PendingNames pending(pending_);
    const auto push = [&pending](std::uint32_t i) { pending.push(i); };
    find_names(text.str(), general, [&](std::uint32_t i) {
        if (i < limit) {
            push(i);
        }
    });
    const std::size_t reach = longest_name() - 1;
    const auto begins_name = [this](char c) {
        return is_name_start(static_cast<unsigned char>(c));
    };
    std::vector<std::size_t>& hits = hits_;
    while (!pending.empty()) {
        const std::uint32_t index = pending.pop();
        const std::size_t size_before = text.str().size();
        if (!charge_scan(budget, size_before)) {
            return Outcome::too_much_scanning;
        }
        const std::string_view name_text = name(index);
        hits.clear();
        for_each_occurrence(text.str(), name_text, [&hits](std::size_t at) { hits.push_back(at); });
        if (hits.empty()) {
            continue; // a name before it took its place
        }
        const std::optional<std::string_view> value_text = value_text_of(index, budget);
        if (!value_text) {
            return Outcome::too_much_work;
        }
        const std::size_t name_size = name_text.size();
        const std::size_t value_size = value_text->size();
        if (!charge_substitution(budget, size_before - hits.size() * name_size +
                                             hits.size() * value_size)) {
            return Outcome::too_much_text;
        }
        text.replace(hits, name_size, *value_text);
        // Looks again at each value put in with `reach` bytes on either side, for the names
        // after this one; overlapping stretches are looked at once.
        const std::string_view after = text.str();
        std::size_t stretch_begin = 0;
        std::size_t stretch_end = 0;
        const auto look_at = [&](std::size_t begin, std::size_t end) {
            if (!charge_scan(budget, end - begin)) {
                return false;
            }
            const std::string_view stretch = after.substr(begin, end - begin);
            // A name found there would begin there: without a byte that begins one, the
            // automaton has nothing to find.
            if (std::none_of(stretch.begin(), stretch.end(), begins_name)) {
                return true;
            }
            find_names(stretch, general, [&](std::uint32_t i) {
                if (i > index && i < limit) {
                    push(i);
                }
            });
            return true;
        };
        for (std::size_t k = 0; k < hits.size(); ++k) {
            // Where the k-th value now begins: each value before it changed the length.
            const std::size_t begin = hits[k] - k * name_size + k * value_size;
            const std::size_t from = begin > reach ? begin - reach : 0;
            const std::size_t to = std::min(after.size(), begin + value_size + reach);
            if (k > 0 && from <= stretch_end) {
                stretch_end = to;
                continue;
            }
            if (k > 0 && !look_at(stretch_begin, stretch_end)) {
                return Outcome::too_much_scanning;
            }
            stretch_begin = from;
            stretch_end = to;
        }
        if (!look_at(stretch_begin, stretch_end)) {
            return Outcome::too_much_scanning;
        }
        if (after.size() <= kLookedOverText &&
            std::none_of(after.begin(), after.end(), begins_name)) {
            // No name can occur any more: each name still to be tried is paid for as the
            // loop above would pay for it, finding nothing, so that the budget left is the
            // same either way.
            if (const std::optional<std::size_t> count = pending.waiting()) {
                // All at once, as the loop below would charge them one by one.
                const std::uint64_t each = after.size();
                if (each != 0 && *count > budget.scanned_bytes / each) {
                    budget.scanned_bytes -= budget.scanned_bytes / each * each;
                    return Outcome::too_much_scanning;
                }
                budget.scanned_bytes -= *count * each;
                pending.clear();
            }
            while (!pending.empty()) {
                pending.pop();
                if (!charge_scan(budget, after.size())) {
                    return Outcome::too_much_scanning;
                }
            }
        }
    }
    return Outcome::replaced;
}

VariableIndex::Outcome VariableIndex::replace_indexed(EditableText& text, std::size_t limit,
                                                      WorkBudget& budget, bool general) const {
    if (general || !text.is_bytes_only()) {
        EditsInPlace edited(text, edits_);
        return replace_indexed_in(edited, limit, budget, general);
    }
    EditsAside edited(text, work_, spare_);
    const Outcome outcome = replace_indexed_in(edited, limit, budget, false);
    edited.finish();
    return outcome;
}

VariableIndex::Outcome VariableIndex::replace(EditableText& text, std::size_t limit,
                                              WorkBudget& budget, Strategy strategy) const {
    limit = std::min(limit, kinds_.size());
    const bool few = limit <= kNameByNameLimit;
    const Outcome outcome =
        strategy == Strategy::name_by_name || (strategy == Strategy::automatic && few)
            ? replace_name_by_name(text, limit, budget)
            : replace_indexed(text, limit, budget, strategy == Strategy::indexed_in_place);
    // The edits' copies of a value's text, which may be a big integer's, are not kept
    // beyond the text they were for, nor the room of a text of many occurrences.
    edits_.clear();
    if (edits_.capacity() > kKeptEdits) {
        TextEdits().swap(edits_);
    }
    if (hits_.capacity() > kKeptEdits) {
        std::vector<std::size_t>().swap(hits_);
    }
    // The buffers of a long text are not kept beyond it either.
    if (work_.capacity() > kLookedOverText) {
        std::string().swap(work_);
    }
    if (spare_.capacity() > kLookedOverText) {
        std::string().swap(spare_);
    }
    return outcome;
}

} // namespace norvique
