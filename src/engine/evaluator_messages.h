#pragma once
// The French descriptions of the evaluator's failures: one line each, naming the token
// or the place concerned.

#include <string>
#include <string_view>

#include "evaluator_tokens.h"
#include "formula_error.h"
#include "number_arithmetic.h"

namespace norvique::messages {

// A token as the user reads it in a description: "« * »", long ones cut after 40
// characters, a line break named in words.
std::string quoted(std::string_view text, const tokens::Token& token);

FormulaError empty_formula();
FormulaError unknown_character(std::string_view text, const tokens::Token& token);
FormulaError leading_zero(std::string_view text, const tokens::Token& token);
FormulaError line_break_outside_parentheses(std::string_view text, const tokens::Token& previous);
FormulaError operator_misplaced(std::string_view text, const tokens::Token& token,
                                const tokens::Token* previous);
FormulaError operand_missing(std::string_view text, const tokens::Token& previous);
FormulaError operator_missing(std::string_view text, const tokens::Token& previous,
                              const tokens::Token& token);
FormulaError empty_parentheses();
FormulaError closing_without_opening();
FormulaError opening_without_closing();
FormulaError text_too_long();
FormulaError unknown_name(std::string_view word);
FormulaError malformed_number(std::string_view number);

// The limits of one evaluation (work_budget.h), each named with its size.
FormulaError formula_too_large();
FormulaError too_much_to_evaluate();
FormulaError too_many_variables();

// The failure that an arithmetic status stands for (never Status::ok).
FormulaError computation_failure(arithmetic::Status status);

} // namespace norvique::messages
