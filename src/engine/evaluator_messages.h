#pragma once
// The French descriptions of the engine's failures: one line each, naming the token, the
// name or the place concerned. Every name or token they repeat goes through shown_name, so
// that no name, however long or strange, makes a message long or unreadable.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "evaluator_tokens.h"
#include "formula_error.h"
#include "number_arithmetic.h"

namespace norvique::messages {

// The file the user's definitions come from, as the messages name it.
inline constexpr std::string_view kDefinitionsFile = "VARIABLES.TXT";

// True for a character that shows nothing or changes how the text around it is laid out:
// controls, blanks other than the plain one, format characters (bidirectional marks,
// overrides and isolates, zero-width characters, the byte-order mark) and fillers.
bool is_hidden_character(char32_t c);

// A name or a token as a message repeats it: its first 40 characters, then "…" when some
// are left out; a hidden character as its code ("U+202E"), a byte that is no UTF-8 as
// "octet 0xFF".
std::string shown_name(std::string_view text);

// A token as the user reads it in a description: "« * »", through shown_name, a line
// break named in words.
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
// The word at bytes [begin, begin + length) of the computed text.
FormulaError unknown_name(std::string_view text, std::size_t begin, std::size_t length);
// A word that a substitution made of what the user typed: the value of a variable ("inf")
// or a name with a variable's value inside it. No name to define, but the text it came from.
std::string unknown_name_from(std::string_view word, std::string_view typed);
FormulaError malformed_number(std::string_view number);

// The limits of one evaluation (work_budget.h), each named with its size.
FormulaError formula_too_large();
FormulaError too_much_to_evaluate();
FormulaError too_many_variables();

// The failure that an arithmetic step's outcome stands for (never StepOutcome::ok).
FormulaError computation_failure(arithmetic::StepOutcome status);

// The descriptions of the evaluation's own failures. The texts before the name are the
// fixed ones the user knows; the names go through shown_name.
std::string undefined_function(std::string_view name);   // "Fonction non définie : F"
std::string wrong_argument_count(std::string_view name); // "Nombre d'arguments incorrect ..."
std::string calls_too_deep(std::string_view name, int depth);
// "Erreur dans la variable X: " followed by the inner description.
std::string inside_variable(std::string_view name, std::string_view inner);

// The description with each of its quotes showing `typed[i]` (through shown_name) in place
// of the computed text: what the user typed where the quoted bytes came from. `typed`
// holds one text per quote of the error.
std::string with_typed_quotes(const FormulaError& error,
                              const std::vector<std::string_view>& typed);

// The evaluator's failure as the formula's own: a name it does not know is one to define
// in VARIABLES.TXT ("Nom inconnu : prix, à définir dans VARIABLES.TXT"). Inside a
// definition the line is told instead (at_definition_line).
FormulaError in_formula(FormulaError error);

// The description followed by " (VARIABLES.TXT, ligne 8)": where the failing definition
// stands. Line 0 (not known) adds nothing.
std::string at_definition_line(std::string description, std::size_t line);

// A failure inside nested calls, "Erreur dans la fonction F: Erreur dans la fonction G: "
// and the innermost description, outermost function first. Calls nest up to the depth
// limit, so past eight functions only the four outermost and the four innermost are named,
// and a count stands for the others: the message stays a few hundred characters long for
// plain names, and never more than a few thousand.
class FunctionChain {
public:
    explicit FunctionChain(std::string inner) : inner_(std::move(inner)) {}

    // One more enclosing function, outside all those wrapped before.
    void wrap(std::string_view name);

    std::string description() const;

private:
    std::string inner_;
    std::vector<std::string> names_; // shown names, innermost first
};

} // namespace norvique::messages
