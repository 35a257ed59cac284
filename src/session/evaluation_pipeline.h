#pragma once
// A formula's way from the text typed to the text the result label shows: evaluation,
// then the display text. The window's "Evaluer" and norvique-eval both go through here.

#include <optional>
#include <string>
#include <string_view>

#include "evaluation.h"

namespace norvique {

// The label of a text that is not UTF-8, which never reaches the engine.
inline constexpr std::string_view kNotUtf8Label = "Erreur : Formule non UTF-8";

struct DisplayOptions {
    bool use_two_decimals = true;
    bool use_thousand_separator = true;
};

struct PresentedOutcome {
    EvaluationOutcome outcome; // as the evaluation gave it
    // The outcome's kind, but failure for a result whose display text cannot be made.
    OutcomeKind shown_kind = OutcomeKind::empty_formula;
    std::optional<ErrorKind> error_kind;
    // The label is label_prefix followed by label_body(): "Résultat : " and the display
    // text, or nothing and the message. Neither is a copy of the outcome's texts.
    std::string_view label_prefix;
    // The display text, or why it could not be made ("Erreur : ..."); empty otherwise.
    std::string shown_text;

    bool is_result() const { return shown_kind == OutcomeKind::result; }
    std::string_view label_body() const;
    std::string label_text() const;
    // What "Copier le résultat" would put on the clipboard ("1500,48"); nothing for an
    // outcome that is no result, as the button is then disabled.
    std::optional<std::string> clipboard() const;
};

// Never fails and never throws. A text that is not UTF-8 never reaches the engine: it is
// a failure, "Erreur : Formule non UTF-8". A formula of plain arithmetic is evaluated the
// shorter way (evaluate_plain_arithmetic) when that gives its result.
PresentedOutcome present_evaluation(std::string_view field_text,
                                    const DefinitionsSource& definitions,
                                    const DisplayOptions& options);

// The plain way first, with the definitions asked for once: plain(value) is called with
// the field's value when the plain way gives it, and may refuse it by returning false;
// otherwise general(definitions) is, with the definitions the plain way was given when it
// was, so that the general way does not ask for them again, and with the budget the plain
// way left when it ran out of it, so that its work is not done and paid for twice.
template <class Plain, class General>
void evaluate_plain_or_general(std::string_view field_text, const DefinitionsSource& definitions,
                               Plain&& plain, General&& general) {
    if (!definitions.gives_resolved() || !may_be_plain_arithmetic(field_text)) {
        general(definitions);
        return;
    }
    const ResolvedDefinitions& resolved = definitions.resolved();
    PlainAttempt attempt = attempt_plain_arithmetic(field_text, resolved);
    if (attempt.value && plain(std::move(*attempt.value))) {
        return;
    }
    DefinitionsSource same([&resolved]() -> const ResolvedDefinitions& { return resolved; });
    if (attempt.budget_left) {
        same.start_with(*attempt.budget_left);
    }
    general(same);
}

// The same outcome, always the general way: for a caller that has already tried the
// plain one.
PresentedOutcome present_general_evaluation(std::string_view field_text,
                                            const DefinitionsSource& definitions,
                                            const DisplayOptions& options);

// "Résultat : ", the start of every result label.
std::string_view result_label_start();

// The display text of a result's value, as a presented outcome shows it after
// result_label_start(), appended to `out`; false, with `out` unchanged, when it cannot be
// made (the presented outcome then tells why).
bool append_result_display_text(std::string& out, const Number& value,
                                const DisplayOptions& options);

// What "Copier le résultat" puts on the clipboard for the result label of that display
// text, as PresentedOutcome::clipboard() gives it.
std::string result_clipboard_text(std::string_view display_text);

} // namespace norvique
