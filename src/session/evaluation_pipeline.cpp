#include "evaluation_pipeline.h"

#include "result_text.h"

namespace norvique {

namespace {

// "Résultat : ", the start of every result label, taken from the label itself.
std::string_view result_label_prefix() {
    static const std::string prefix = result_label_text("");
    return prefix;
}

} // namespace

std::string_view PresentedOutcome::label_body() const {
    const bool own_text = shown_kind == OutcomeKind::result || outcome.kind == OutcomeKind::result;
    return own_text ? std::string_view(shown_text) : std::string_view(outcome.message);
}

std::string PresentedOutcome::label_text() const {
    const std::string_view body = label_body();
    std::string text;
    text.reserve(label_prefix.size() + body.size());
    text.append(label_prefix);
    text.append(body);
    return text;
}

std::optional<std::string> PresentedOutcome::clipboard() const {
    if (!is_result()) {
        return std::nullopt;
    }
    return clipboard_text(label_text());
}

namespace {

EvaluationOutcome not_utf8_outcome() {
    EvaluationOutcome refused;
    refused.kind = OutcomeKind::failure;
    refused.message = kNotUtf8Label;
    return refused;
}

// The evaluation of the field's text, the general way.
EvaluationOutcome evaluate_in_general(std::string_view field_text,
                                      const DefinitionsSource& definitions) {
    // The engine is given the reading, so the text is looked at once.
    const FormulaReading reading = read_formula(field_text);
    return reading.valid_utf8 ? evaluate_formula(reading, definitions) : not_utf8_outcome();
}

// The evaluation of the field's text: the plain way when it gives the result, else the
// general one.
EvaluationOutcome evaluate_field(std::string_view field_text,
                                 const DefinitionsSource& definitions) {
    EvaluationOutcome outcome;
    evaluate_plain_or_general(
        field_text, definitions,
        [&](Number&& value) {
            // As the general way fills a result: the formula is the field's text (it has no
            // blank at either end) with points for its commas.
            outcome.kind = OutcomeKind::result;
            outcome.value = std::move(value);
            outcome.formula = replace_decimal_commas(field_text);
            return true;
        },
        [&](const DefinitionsSource& source) {
            outcome = evaluate_in_general(field_text, source);
        });
    return outcome;
}

// The outcome made in its place and the record returned as it is (one object on every
// path): a formula costs no copy or move of its outcome on the way to the label.
PresentedOutcome present(EvaluationOutcome&& evaluated, const DisplayOptions& options) {
    PresentedOutcome presented{std::move(evaluated), OutcomeKind::empty_formula, std::nullopt,
                               std::string_view(), std::string()};
    const EvaluationOutcome& outcome = presented.outcome;
    presented.shown_kind = outcome.kind;
    presented.error_kind = outcome.error_kind;
    if (outcome.kind != OutcomeKind::result) {
        return presented;
    }
    if (!outcome.value) {
        presented.shown_kind = OutcomeKind::failure;
        presented.shown_text = "Erreur : résultat absent";
        return presented;
    }
    Expected<std::string, FormulaError> shown =
        format_result(*outcome.value, options.use_two_decimals, options.use_thousand_separator);
    if (!shown) {
        presented.shown_kind = OutcomeKind::failure;
        presented.error_kind = shown.error().kind;
        presented.shown_text = "Erreur : " + shown.error().description;
        return presented;
    }
    presented.label_prefix = result_label_prefix();
    presented.shown_text = std::move(shown).value();
    return presented;
}

} // namespace

PresentedOutcome present_evaluation(std::string_view field_text,
                                    const DefinitionsSource& definitions,
                                    const DisplayOptions& options) {
    return present(evaluate_field(field_text, definitions), options);
}

PresentedOutcome present_general_evaluation(std::string_view field_text,
                                            const DefinitionsSource& definitions,
                                            const DisplayOptions& options) {
    return present(evaluate_in_general(field_text, definitions), options);
}

std::string_view result_label_start() {
    return result_label_prefix();
}

bool append_result_display_text(std::string& out, const Number& value,
                                const DisplayOptions& options) {
    return append_result_text(out, value, options.use_two_decimals, options.use_thousand_separator);
}

std::string result_clipboard_text(std::string_view display_text) {
    std::string label(result_label_prefix());
    label += display_text;
    return clipboard_text(label).value(); // a result label holds ": "
}

} // namespace norvique
