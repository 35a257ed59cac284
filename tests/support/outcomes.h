#pragma once
// Outcomes of the file layers in a form the assertions compare and print: the failure
// text, if any; the creation outcome, if there is no failure.

#include <optional>
#include <string>

#include "status.h"

namespace norvique {

template <class T> std::optional<std::string> failure_of(const Expected<T, std::string>& outcome) {
    if (outcome.ok()) {
        return std::nullopt;
    }
    return outcome.error();
}

inline std::optional<CreateOutcome>
creation_of(const Expected<CreateOutcome, std::string>& outcome) {
    if (!outcome.ok()) {
        return std::nullopt;
    }
    return outcome.value();
}

} // namespace norvique
