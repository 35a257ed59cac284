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

} // namespace

PresentedOutcome present_evaluation(std::string_view field_text,
                                    const DefinitionsSource& definitions,
                                    const DisplayOptions& options) {
    // The engine is given the reading, so the text is looked at once.
    const FormulaReading reading = read_formula(field_text);
    // The outcome is made in its place and the record is returned as it is (one object on
    // every path): a formula costs no copy or move of its outcome on the way to the label.
    PresentedOutcome presented{
        reading.valid_utf8 ? evaluate_formula(reading, definitions) : not_utf8_outcome(),
        OutcomeKind::empty_formula, std::nullopt, std::string_view(), std::string()};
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

} // namespace norvique
