#pragma once
// The arithmetic evaluator: numbers, + - * / % **, signs, parentheses and blanks. It
// knows no names and no functions; a word left in its text fails with unknown_name.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "expected.h"
#include "formula_error.h"
#include "number.h"
#include "number_arithmetic.h"
#include "work_budget.h"

namespace norvique {

// Computes the text. Reads and checks the whole text before computing anything. Never
// recurses in proportion to the nesting of the text.
Expected<Number, FormulaError> evaluate_arithmetic(std::string_view text);
Expected<Number, FormulaError> evaluate_arithmetic(std::string_view text, WorkBudget& budget);

// A value that the plain way may put in place of a word of the field: a machine integer
// or a real, as the evaluator reads back the canonical text of either.
struct PlainOperand {
    bool is_integer = true;
    std::int64_t integer = 0;
    double real = 0;
};

// The values that the plain way may put in place of the words and calls of a field, or
// nothing when it must leave the field to the general one. The evaluator knows no names
// and no functions: only its caller does.
class PlainNames {
public:
    virtual std::optional<PlainOperand> word(std::string_view word) const = 0;
    // `call_text` runs from the name to the "]"; the name is its first `name_size` bytes.
    virtual std::optional<PlainOperand> call(std::string_view call_text,
                                             std::size_t name_size) const = 0;

protected:
    ~PlainNames() = default;
};

// What a field computed by evaluate_plain_field held beside numbers and operators.
struct PlainFieldCounts {
    std::size_t words = 0; // calls included
    std::size_t percentages = 0;
    std::size_t word_runs = 0; // the runs of bytes inside its words, over all of them
};

// The value of a field of plain arithmetic (tokens::Spelling::plain_field) computed as
// evaluate_arithmetic computes the text that the rewrites make of it ("," to ".", "^" to
// "**", "\" to "%"), without that text: nothing whenever that evaluation would fail, or
// might (the field holds a byte that is no plain arithmetic, a real too long to have been
// read while tokenizing, or the budget could not read the rewritten text). Its words and
// calls are read through `names`, when given, which must then answer as the rewrites and
// the evaluation of calls would have substituted them; without it, a word stops it. A
// field read for a call's value may itself give values to calls of its own: it is read
// apart from the one that called it, up to a depth of two. `counts`, when given, receives what the
// field held once it is computed.
// `ran_out`, when given, tells whether it stopped because the budget could not pay for a
// step: evaluate_arithmetic would then stop there too, or at a step before it with the
// budget left, or at a fault of the text after it.
std::optional<Number> evaluate_plain_field(std::string_view field_text, WorkBudget& budget,
                                           bool* ran_out = nullptr,
                                           const PlainNames* names = nullptr,
                                           PlainFieldCounts* counts = nullptr);

// The same value as it was computed, put in `value` (true) or not (false, `value` then as
// it was): an integer that fits in a machine word is still one, so that a caller that only
// writes it down makes no GMP integer of it, and the caller's value is the only one made.
// Where `wide` is given, an integer of up to 128 bits beyond a word is put there instead,
// `value` then as it was; `wide` is set only then.
bool evaluate_plain_field_value(std::string_view field_text, WorkBudget& budget, bool* ran_out,
                                const PlainNames* names, PlainFieldCounts* counts,
                                arithmetic::Value& value,
                                std::optional<arithmetic::WideInt>* wide = nullptr);
inline std::optional<arithmetic::Value>
evaluate_plain_field_value(std::string_view field_text, WorkBudget& budget, bool* ran_out,
                           const PlainNames* names, PlainFieldCounts* counts) {
    std::optional<arithmetic::Value> value(std::in_place);
    if (!evaluate_plain_field_value(field_text, budget, ran_out, names, counts, *value)) {
        value.reset();
    }
    return value;
}

// A field of plain arithmetic compiled once, some of its operands left open: run with
// values for them, it computes what evaluate_plain_field computes of the field with, in
// place of each open operand, a text that reads as that value alone (plain_number).
struct PlainProgram {
    struct Step {
        std::uint8_t code = 0;  // 0: an operand, else an operation
        std::uint32_t open = 0; // an operand: 0 for `operand`, else 1 + the open operand
        PlainOperand operand;
    };
    std::vector<Step> steps;
    PlainFieldCounts counts; // what the field held, its open operands left out
    bool percent = false;    // the field holds a "%"
};

// The field compiled, the operand tokens that begin at `open_at` left open (the i-th one,
// operand i; each must read as one number, as "0" does): nothing when
// evaluate_plain_field would stop at the field whatever the open operands are, or might.
// Its words are read through `names` at once.
std::optional<PlainProgram> compile_plain_program(std::string_view field_text,
                                                  std::span<const std::size_t> open_at,
                                                  const PlainNames* names);

// The value a call may stand for in a field read the plain way: a non-negative machine
// integer or finite real, whose canonical text reads back as it wherever it stands.
std::optional<PlainOperand> call_operand(const Number& value);

// What evaluate_plain_field gives of the field the program was compiled from, whose size
// with these open operands in place is `field_size`, as call_operand takes it.
std::optional<PlainOperand> run_plain_program(const PlainProgram& program,
                                              std::span<const PlainOperand> open,
                                              std::size_t field_size, WorkBudget& budget);

// The value of a text that a plain field reads as one number token and nothing else, of
// a machine integer or a real read at once: nothing for any other text.
std::optional<PlainOperand> plain_number(std::string_view text);

// An integer converted to the nearest double (ties to even); overflow when it lies
// beyond the largest finite double. A real is returned as it is.
Expected<double, FormulaError> to_real(const Number& number);

} // namespace norvique
