#pragma once
// The arithmetic evaluator: numbers, + - * / % **, signs, parentheses and blanks. It
// knows no names and no functions; a word left in its text fails with unknown_name.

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

// The value of a field of plain arithmetic (tokens::Spelling::plain_field) computed as
// evaluate_arithmetic computes the text that the rewrites make of it ("," to ".", "^" to
// "**", "\" to "%"), without that text: nothing whenever that evaluation would fail, or
// might (the field holds a byte that is no plain arithmetic, a real too long to have been
// read while tokenizing, or the budget could not read the rewritten text).
// `ran_out`, when given, tells whether it stopped because the budget could not pay for a
// step: evaluate_arithmetic would then stop there too, or at a step before it with the
// budget left, or at a fault of the text after it.
std::optional<Number> evaluate_plain_field(std::string_view field_text, WorkBudget& budget,
                                           bool* ran_out = nullptr);

// An integer converted to the nearest double (ties to even); overflow when it lies
// beyond the largest finite double. A real is returned as it is.
Expected<double, FormulaError> to_real(const Number& number);

} // namespace norvique
