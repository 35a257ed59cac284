#include "error_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text.h"

namespace norvique {
namespace {

using Positions = std::vector<std::size_t>;

EvaluationOutcome parenthesis_outcome(std::vector<std::size_t> offsets) {
    EvaluationOutcome outcome;
    outcome.kind = OutcomeKind::parenthesis_error;
    outcome.error_offsets = std::move(offsets);
    return outcome;
}

// An outcome whose evaluated text is the formula itself, each character its own origin.
EvaluationOutcome division_outcome(std::string text) {
    EvaluationOutcome outcome;
    outcome.kind = OutcomeKind::division_by_zero;
    const std::size_t length = code_point_count(text);
    for (std::size_t i = 0; i < length; ++i) {
        outcome.evaluated_origin.push_back({i, i + 1});
    }
    outcome.formula = text;
    outcome.evaluated_text = std::move(text);
    return outcome;
}

EvaluationOutcome division_outcome(std::string text, std::vector<SourceSpan> origin) {
    EvaluationOutcome outcome;
    outcome.kind = OutcomeKind::division_by_zero;
    outcome.evaluated_text = std::move(text);
    outcome.evaluated_origin = std::move(origin);
    return outcome;
}

TEST(ParenthesisMarks, PlacedAfterTheLeadingWhiteSpace) {
    const struct {
        const char* field;
        std::vector<std::size_t> offsets;
        Positions expected;
    } cases[] = {
        {"(1+2", {0}, {0}},
        {"  (1+2", {0}, {2}},
        {"(1+2)*\n(3", {7}, {7}},
        {"\n\t (1+2))", {5}, {8}},
        {")(", {0, 1}, {0, 1}},
        {"\xC2\xA0\xE3\x80\x80(", {0}, {2}},
        {"\xF0\x9D\x91\xA5+(", {2}, {2}},
        {"(1", {0, 2, 5}, {0}},
        {"", {0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(parenthesis_mark_positions(c.field, parenthesis_outcome(c.offsets)), c.expected);
    }
}

TEST(DivisionMarks, ZeroDenominatorsOfTheText) {
    const struct {
        const char* text;
        Positions expected;
    } cases[] = {
        {"1/0", {2}},
        {"1 / 0", {4}},
        {"1/\n0", {3}},
        {"1/0.5", {2}},
        {"1/0.0", {2}},
        {"1/00", {2, 3}},
        {"1/05", {}},
        {"(1+2)/0", {}},
        {"1/(2-2)", {}},
        {"10/0/0", {3}},
        {"4/2/0", {}},
        {"1/0.5+1/0", {2, 8}},
        {"2*3/0+1/0", {4, 8}},
        {"5%0", {}},
        {"a/b0", {}},
        {"abc/0", {4}},
        {"x1/0", {3}},
        {"1/0x", {2}},
        {"1/x0", {}},
        {"\xC3\xA9/0", {2}},
        {"x\xC2\xA0/\xE2\x80\x83"
         "0",
         {4}},
        {"\xF0\x9D\x91\xA5+1/0", {4}},
        {"1\xE2\x80\x8B/0", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(division_mark_positions(c.text, division_outcome(c.text)), c.expected);
    }
}

TEST(DivisionMarks, FollowTheOriginOfEachZero) {
    const struct {
        const char* label;
        const char* field;
        EvaluationOutcome outcome;
        Positions expected;
    } cases[] = {
        {"leading blanks", "  1/0", division_outcome("1/0"), {4}},
        {"leading line breaks and tabs", "\n\t1/0", division_outcome("1/0"), {4}},
        {"zero from a variable marks its name",
         "  1/Zero",
         division_outcome("1/0", {{0, 1}, {1, 2}, {2, 6}}),
         {4, 5, 6, 7}},
        {"two zeros from one name",
         "1/Nul",
         division_outcome("1/00", {{0, 1}, {1, 2}, {2, 5}, {2, 5}}),
         {2, 3, 4}},
        {"numerator changed length",
         "50%/0",
         division_outcome("0.5/0", {{0, 3}, {0, 3}, {0, 3}, {3, 4}, {4, 5}}),
         {4}},
        {"no origin at all", "1/0", division_outcome("1/0", {}), {}},
        {"origin shorter than the text",
         "1/0+1/0",
         division_outcome("1/0+1/0", {{0, 1}, {1, 2}, {2, 3}, {3, 4}}),
         {2}},
        {"span past the field end", "1/0", division_outcome("1/0", {{0, 1}, {1, 2}, {2, 9}}), {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(division_mark_positions(c.field, c.outcome), c.expected);
    }
}

} // namespace
} // namespace norvique
