#pragma once
// Where the error marks go in the formula field, as field positions in characters (code
// points) from 0. The widget-facing half applies them; this half knows no Qt.

#include <cstddef>
#include <string_view>
#include <vector>

#include "evaluation.h"

namespace norvique {

// The unmatched parentheses of a parenthesis_error outcome, placed after the field's
// leading white space; positions past the end of the field are dropped.
std::vector<std::size_t> parenthesis_mark_positions(std::string_view field_text,
                                                    const EvaluationOutcome& outcome);

// The characters the user typed that produced each zero denominator of a
// division_by_zero outcome (through the outcome's evaluated_origin), ascending, unique.
std::vector<std::size_t> division_mark_positions(std::string_view field_text,
                                                 const EvaluationOutcome& outcome);

} // namespace norvique
