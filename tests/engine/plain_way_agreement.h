#pragma once
// The rule every fast path of the plain way keeps: where it gives a value, the general
// evaluation gives that value as its result.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "evaluation.h"
#include "plain_arithmetic.h"

namespace norvique {

// `general` is what evaluate_formula takes the definitions from. Adds one to `taken` where
// the plain way gives a value, so that a test can tell that its formulas were taken often
// enough to show anything.
template <typename GeneralDefinitions>
::testing::AssertionResult plain_way_agrees(const std::string& formula,
                                            const ResolvedDefinitions& resolved,
                                            const GeneralDefinitions& general, int& taken) {
    const std::optional<Number> plain = evaluate_plain_arithmetic(formula, resolved);
    if (!plain) {
        return ::testing::AssertionSuccess();
    }
    ++taken;
    const EvaluationOutcome outcome = evaluate_formula(formula, general);
    if (outcome.kind != OutcomeKind::result) {
        return ::testing::AssertionFailure()
               << formula << ": the plain way gives " << to_canonical_text(*plain)
               << ", the general way " << outcome.message;
    }
    if (!(*plain == *outcome.value)) {
        return ::testing::AssertionFailure()
               << formula << ": the plain way gives " << to_canonical_text(*plain)
               << ", the general way " << to_canonical_text(*outcome.value);
    }
    return ::testing::AssertionSuccess();
}

} // namespace norvique
