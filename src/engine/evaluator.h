#pragma once
// The arithmetic evaluator: numbers, + - * / % **, signs, parentheses and blanks. It
// knows no names and no functions; a word left in its text fails with unknown_name.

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

// An integer converted to the nearest double (ties to even); overflow when it lies
// beyond the largest finite double. A real is returned as it is.
Expected<double, FormulaError> to_real(const Number& number);

} // namespace norvique
