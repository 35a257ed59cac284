#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace norvique {

enum class ErrorKind {
    syntax_error,
    unknown_name,
    division_by_zero,
    non_real_result,
    overflow,
    definition_error,
};

// The name of the kind as scripts see it ("syntax_error", ...).
std::string_view error_kind_name(ErrorKind kind);

// A piece of the computed text that a description repeats: bytes [begin, end) of the text
// the evaluator read, shown at bytes [at, at + length) of the description. The evaluation
// of a formula puts there what the user typed in place of its rewritten form.
struct QuotedText {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t at = 0;
    std::size_t length = 0;
};

// A failure inside the formula engine. The description is French, one line, and is
// what the user reads in its error label.
struct FormulaError {
    ErrorKind kind;
    std::string description;
    std::vector<QuotedText> quotes = {}; // in the order of the description
};

// The label that shows a failure, of the engine or of a file, from its description:
// "Erreur : Division par zéro détectée".
std::string error_label(std::string_view description);

} // namespace norvique
