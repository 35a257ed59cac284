#pragma once
// Checks and rewrites of formula text. They work on characters and patterns, never on
// the grammar: a name is replaced wherever its characters occur, a call's arguments end
// at the first "]". Offsets are counted in characters (code points) from 0.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "number.h"

namespace norvique {

// Every "," becomes "."; lengths and offsets do not change.
std::string replace_decimal_commas(std::string_view text);

// The characters that start a rewrite of a formula. Most formulas hold none of them, and
// each rewrite would otherwise look for its own; all true stands for "not looked at".
struct FormulaTriggers {
    bool percent = true;
    bool caret = true;
    bool backslash = true;
    bool bracket = true;

    bool operator==(const FormulaTriggers&) const = default;
};

FormulaTriggers triggers_of(std::string_view formula);

// What the first look at a field's text tells before anything is built from it. `trimmed`
// views the field's text; the rest, but `field_size`, holds only for a UTF-8 text.
struct FormulaReading {
    std::size_t field_size = 0;
    bool valid_utf8 = false;
    std::string_view trimmed;        // without white space at either end
    bool decimal_comma = false;      // the trimmed text holds a ","
    bool parentheses_balance = true; // as parenthesis_check() tells
    FormulaTriggers triggers;        // of the formula, once its commas are points
};

// One pass over the text for all of it: UTF-8 is checked beyond ASCII only, and the
// commas, parentheses and rewrite characters are bytes that no character beyond ASCII
// holds, so they are looked for in the same words. Allocates nothing.
FormulaReading read_formula(std::string_view field_text);

// The same reading, each step on its own: the rule that read_formula() must agree with.
FormulaReading read_formula_in_steps(std::string_view field_text);

// The offsets of the unmatched ")" in order of appearance, then those of the unmatched
// "(" in ascending order; empty when the parentheses balance.
std::vector<std::size_t> parenthesis_check(std::string_view text);

// The first "%" directly followed by a digit, as the two characters found ("%5").
std::optional<std::string> check_invalid_percent_usage(std::string_view text);

// "20%" -> "0.2", "7%2" -> "0.072", "(2+3)%" unchanged.
std::string convert_percentages(std::string_view text);

std::string replace_power_operator(std::string_view text);

// Variable name to value, in the order of the definitions file.
using ResolvedVariables = std::vector<std::pair<std::string, Number>>;

// Each name in table order replaced everywhere by the canonical text of its value, each
// in the text that the names before it left. An empty name is never substituted.
std::string replace_variables(std::string_view text, const ResolvedVariables& variables);

struct FunctionCall {
    std::string func_name;
    std::vector<std::string> args;
    std::string call_text;
};

// The calls of the pattern (\w+)\[(.*?)\], left to right, never overlapping.
std::vector<FunctionCall> find_function_calls(std::string_view text);

} // namespace norvique
