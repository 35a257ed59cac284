#pragma once
// The arithmetic evaluator: numbers, + - * / % **, signs, parentheses and blanks. It
// knows no names and no functions; a word left in its text fails with unknown_name.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "expected.h"
#include "formula_error.h"
#include "number.h"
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

// The value a word of a field stands for, or nothing when the plain way must leave the
// field to the general one. The evaluator knows no names: only its caller does.
using PlainNames = std::function<std::optional<PlainOperand>(std::string_view word)>;

// What a field computed by evaluate_plain_field held beside numbers and operators.
struct PlainFieldCounts {
    std::size_t words = 0;
    std::size_t percentages = 0;
    std::size_t word_runs = 0; // the runs of bytes inside its words, over all of them
};

// The value of a field of plain arithmetic (tokens::Spelling::plain_field) computed as
// evaluate_arithmetic computes the text that the rewrites make of it ("," to ".", "^" to
// "**", "\" to "%"), without that text: nothing whenever that evaluation would fail, or
// might (the field holds a byte that is no plain arithmetic, a real too long to have been
// read while tokenizing, or the budget could not read the rewritten text). Its words are
// read through `names`, when given, which must then answer as the rewrites would have
// substituted them; without it, a word stops it. `counts`, when given, receives what the
// field held once it is computed.
// `ran_out`, when given, tells whether it stopped because the budget could not pay for a
// step: evaluate_arithmetic would then stop there too, or at a step before it with the
// budget left, or at a fault of the text after it.
std::optional<Number> evaluate_plain_field(std::string_view field_text, WorkBudget& budget,
                                           bool* ran_out = nullptr,
                                           const PlainNames* names = nullptr,
                                           PlainFieldCounts* counts = nullptr);

// An integer converted to the nearest double (ties to even); overflow when it lies
// beyond the largest finite double. A real is returned as it is.
Expected<double, FormulaError> to_real(const Number& number);

} // namespace norvique
