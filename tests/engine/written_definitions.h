/*
 * Builds a Definitions from plain lists of variables and functions, passing names, values and
 * formulas on as unparsed text.
 */
#pragma once
// Definitions as a test writes them: variables in file order, then functions.

#include <string>
#include <utility>
#include <vector>

#include "evaluation.h"

namespace norvique {

using Variables = std::vector<std::pair<std::string, std::string>>;

// An aggregate, so the field order is what a test's braces rely on: {"F", {"x"}, "x+1"}.
struct Function {
    std::string name;
    std::vector<std::string> params;
    std::string formula;
};

inline Definitions definitions_of(const Variables& variables,
                                  const std::vector<Function>& functions) {
    Definitions definitions;
    // Repeated or empty names reach set unchecked, in list order.
    for (const auto& [name, value] : variables) {
        definitions.variables.set(name, value);
    }
    for (const Function& function : functions) {
        definitions.functions.set(function.name, {function.params, function.formula});
    }
    return definitions;
}

} // namespace norvique
