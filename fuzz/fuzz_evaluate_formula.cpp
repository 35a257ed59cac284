// evaluate_formula on arbitrary input. The input is a definitions file's bytes, a NUL
// byte, then the formula; without a NUL it is the formula alone, with no definitions file. Besides
// crashes and sanitizer reports, it checks what the window and the journal rely on.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "definitions_file.h"
#include "evaluation.h"
#include "evaluator.h"
#include "fuzz_support.h"
#include "number.h"
#include "plain_arithmetic.h"
#include "result_text.h"
#include "text.h"

namespace {

using namespace norvique;
using norvique::fuzz::require;

// Reading a canonical text back gives the same number (for the texts the evaluator
// reads: "inf" and "nan" are words to it).
void check_canonical_text(const Number& value) {
    const std::string text = to_canonical_text(value);
    require(!text.empty(), "empty canonical text");
    if (text.find("inf") != std::string::npos || text.find("nan") != std::string::npos ||
        text.size() > 10'000) {
        return;
    }
    const Expected<Number, FormulaError> again = evaluate_arithmetic(text);
    require(again.ok(), "canonical text does not read back", text);
    require(again.value() == value, "canonical text reads back to another number", text);
}

void check_display_texts(const Number& value) {
    for (const bool two_decimals : {false, true}) {
        for (const bool separator : {false, true}) {
            const DisplayOptions options{.use_two_decimals = two_decimals,
                                         .use_thousand_separator = separator};
            const Expected<std::string, FormulaError> shown = format_result(value, options);
            std::string appended;
            require(append_result_text(appended, value, options) == shown.ok(),
                    "display text appended where it fails, or the other way round");
            if (shown.ok()) {
                require(appended == shown.value(), "another display text appended", appended);
                require(!shown.value().empty(), "empty display text");
                require(clipboard_text(result_label_text(shown.value())).has_value(),
                        "no clipboard text for a result label", shown.value());
            } else {
                require(shown.error().kind == ErrorKind::overflow,
                        "display text failed other than by overflow");
            }
        }
    }
}

void check_outcome(const EvaluationOutcome& outcome) {
    const bool is_result = outcome.kind == OutcomeKind::result;
    require(is_result == outcome.value.has_value(), "value present exactly for a result");
    if (is_result) {
        check_canonical_text(*outcome.value);
        check_display_texts(*outcome.value);
        return;
    }
    require(!outcome.message.empty(), "empty message");
    require(outcome.message.find_first_of("\r\n") == std::string::npos, "message on several lines",
            outcome.message);
    require(is_valid_utf8(outcome.message), "message not UTF-8", outcome.message);
    require((outcome.kind == OutcomeKind::failure) == outcome.error_kind.has_value(),
            "error kind present exactly for a failure", outcome.message);
    const std::size_t formula_chars = code_point_count(outcome.formula);
    if (outcome.kind == OutcomeKind::parenthesis_error) {
        require(!outcome.error_offsets.empty(), "parenthesis error without offsets");
        for (const std::size_t offset : outcome.error_offsets) {
            require(offset < formula_chars, "parenthesis offset beyond the formula");
        }
    }
    if (outcome.kind == OutcomeKind::division_by_zero) {
        require(is_valid_utf8(outcome.evaluated_text), "evaluated text not UTF-8");
        require(outcome.evaluated_origin.size() == code_point_count(outcome.evaluated_text),
                "one origin per character of the evaluated text", outcome.evaluated_text);
        for (const SourceSpan& span : outcome.evaluated_origin) {
            require(span.begin <= span.end && span.end <= formula_chars,
                    "origin outside the formula", outcome.evaluated_text);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const fuzz::TimeLimit limit(input);
    const std::size_t nul = input.find('\0');
    const std::string_view formula = nul == std::string_view::npos ? input : input.substr(nul + 1);
    // The window never hands invalid UTF-8 to the engine.
    if (!is_valid_utf8(formula)) {
        return -1;
    }
    const DefinitionsLoader loader = [&]() -> LoadedDefinitions {
        if (nul == std::string_view::npos) {
            return Definitions{};
        }
        return definitions_from_text(input.substr(0, nul), kDefinitionsFileName);
    };
    const EvaluationOutcome outcome = evaluate_formula(formula, loader);
    check_outcome(outcome);
    // The plain way gives the general way's result, or nothing.
    const LoadedDefinitions loaded = loader();
    const ResolvedDefinitions resolved(loaded);
    const DefinitionsSource kept([&resolved]() -> const ResolvedDefinitions& { return resolved; });
    if (const std::optional<Number> plain = evaluate_plain_arithmetic(formula, kept)) {
        require(outcome.kind == OutcomeKind::result && *outcome.value == *plain,
                "the plain way gives another value", formula);
    }
    return 0;
}
