/*
 * Maps an error kind to its fixed identifier and puts the French prefix before a description;
 * neither function keeps state.
 */
#include "formula_error.h"

namespace norvique {

std::string_view error_kind_name(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::syntax_error:
        return "syntax_error";
    case ErrorKind::unknown_name:
        return "unknown_name";
    case ErrorKind::division_by_zero:
        return "division_by_zero";
    case ErrorKind::non_real_result:
        return "non_real_result";
    case ErrorKind::overflow:
        return "overflow";
    case ErrorKind::definition_error:
        return "definition_error";
    }
    // Reached only when no case matches, such as a kind cast from an out-of-list integer; the
    // views returned are literals, so they never dangle.
    return "unknown";
}

std::string error_label(std::string_view description) {
    std::string label = "Erreur : ";
    label.append(description);
    return label;
}

} // namespace norvique
