#pragma once

#include <string>
#include <string_view>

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

// A failure inside the formula engine. The description is French, one line, and is
// what the user reads after "Erreur : ".
struct FormulaError {
    ErrorKind kind;
    std::string description;
};

} // namespace norvique
