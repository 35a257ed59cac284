#include "evaluation_pipeline.h"

#include <utility>

#include "evaluation_pipeline_general_way.h"
#include "result_text.h"

namespace norvique {

std::string_view PresentedOutcome::label_body() const {
    std::string_view body = label;
    if (is_result()) {
        body.remove_prefix(kResultLabelStart.size());
    }
    return body;
}

std::optional<std::string> PresentedOutcome::clipboard() const {
    return ShownOutcome{shown_kind, error_kind}.clipboard(label);
}

std::optional<std::string> ShownOutcome::clipboard(std::string_view label) const {
    if (!is_result()) {
        return std::nullopt;
    }
    return clipboard_text(label);
}

namespace {

// The plain way first, with the definitions asked for once: plain(value, wide) is called
// with the field's value when the plain way gives it (in `wide` for an integer of up to 128
// bits beyond a word, else in `value`), and may refuse it by returning false;
// otherwise general(definitions) is, with the definitions the plain way was given when it
// was, so that the general way does not ask for them again, and with the budget the plain
// way left when it ran out of it, so that its work is not done and paid for twice.
// Inlined in its two callers, where a call would cost as much as the rest of it.
template <class Plain, class General>
[[gnu::always_inline]] inline void evaluate_plain_or_general(std::string_view field_text,
                                                             const DefinitionsSource& definitions,
                                                             Plain&& plain, General&& general) {
    if (!may_be_plain_arithmetic(field_text)) {
        general(definitions);
        return;
    }
    const ResolvedDefinitions& resolved = definitions();
    arithmetic::Value value;
    std::optional<arithmetic::WideInt> wide;
    std::optional<WorkBudget> budget_left;
    if (attempt_plain_value(field_text, resolved, value, budget_left, &wide) &&
        plain(value, wide)) {
        return;
    }
    DefinitionsSource same([&resolved]() -> const ResolvedDefinitions& { return resolved; });
    if (budget_left) {
        same.start_with(*budget_left);
    }
    general(same);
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
        [&](arithmetic::Value& value, const std::optional<arithmetic::WideInt>& wide) {
            // As the general way fills a result: the formula is the field's text (it has no
            // blank at either end) with points for its commas.
            outcome.kind = OutcomeKind::result;
            outcome.value = wide ? Number::integer(arithmetic::wide_integer(*wide))
                                 : arithmetic::to_number(std::move(value));
            outcome.formula = replace_decimal_commas(field_text);
            return true;
        },
        [&](const DefinitionsSource& source) {
            outcome = evaluate_in_general(field_text, source);
        });
    return outcome;
}

// The label of an outcome, written at the end of `out`, and what is shown of it: every
// presented outcome is shown by this rule.
ShownOutcome append_label(std::string& out, const EvaluationOutcome& outcome,
                          const DisplayOptions& options) {
    ShownOutcome shown{outcome.kind, outcome.error_kind, nullptr, out.size()};
    if (outcome.kind != OutcomeKind::result) {
        out.append(outcome.message);
        return shown;
    }
    if (!outcome.value) {
        shown.shown_kind = OutcomeKind::failure;
        out.append(error_label("résultat absent"));
        return shown;
    }
    if (append_result_label(out, *outcome.value, options)) {
        shown.value = &*outcome.value;
        return shown;
    }
    // Only the whole text says why it cannot be made.
    Expected<std::string, FormulaError> text = format_result(*outcome.value, options);
    if (text) { // where the text made in place and the whole one disagree, the whole one
        out.append(kResultLabelStart);
        out.append(text.value());
        shown.value = &*outcome.value;
        return shown;
    }
    shown.shown_kind = OutcomeKind::failure;
    shown.error_kind = text.error().kind;
    out.append(error_label(text.error().description));
    return shown;
}

// The outcome made in its place and the record returned as it is (one object on every
// path): a formula costs no copy or move of its outcome on the way to the label.
PresentedOutcome present(EvaluationOutcome&& evaluated, const DisplayOptions& options) {
    PresentedOutcome presented{std::move(evaluated), OutcomeKind::empty_formula, std::nullopt,
                               std::string()};
    const ShownOutcome shown = append_label(presented.label, presented.outcome, options);
    presented.shown_kind = shown.shown_kind;
    presented.error_kind = shown.error_kind;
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

namespace {

// The general way's label and what is shown of it: apart from the plain way's path, which
// then has a smaller frame to set up.
[[gnu::noinline]] void write_in_general(std::string_view field_text,
                                        const DefinitionsSource& definitions,
                                        const DisplayOptions& options, std::string& out,
                                        PresentedOutcomeSink& sink) {
    const EvaluationOutcome outcome = evaluate_in_general(field_text, definitions);
    sink.presented(append_label(out, outcome, options));
}

// A result the plain way wrote at the end of `out`, told to `sink` unless its line was
// ended with its label for a sink that wants no more of it; shown() makes what is shown
// only for a sink told.
template <class Shown>
[[gnu::always_inline]] inline void tell_plain_result(bool line_ended, PresentedOutcomeSink& sink,
                                                     Shown&& shown) {
    if (!line_ended) {
        sink.presented(shown());
    }
}

} // namespace

void write_presented_evaluation(std::string_view field_text, const DefinitionsSource& definitions,
                                const DisplayOptions& options, std::string& out,
                                PresentedOutcomeSink& sink) {
    evaluate_plain_or_general(
        field_text, definitions,
        [&](arithmetic::Value& value, const std::optional<arithmetic::WideInt>& wide) {
            // The label append_label writes for a result, without the outcome around it,
            // and for a sink whose results are their labels the line's end with it.
            const std::size_t start = out.size();
            const bool lines = sink.results_are_label_lines();
            if (wide) {
                if (!append_wide_result_label(out, *wide, options, lines)) {
                    return false; // the general way tells why
                }
                tell_plain_result(lines, sink, [&] {
                    return ShownOutcome{OutcomeKind::result, std::nullopt, nullptr, start,
                                        std::nullopt,        std::nullopt, *wide};
                });
                return true;
            }
            if (const auto* word = std::get_if<arithmetic::machine::Word>(&value)) {
                if (!append_word_result_label(out, *word, options, lines)) {
                    return false; // the general way tells why
                }
                tell_plain_result(lines, sink, [&] {
                    return ShownOutcome{OutcomeKind::result, std::nullopt, nullptr, start, *word};
                });
                return true;
            }
            if (const auto* real = std::get_if<double>(&value)) {
                if (!append_real_result_label(out, *real, options, lines)) {
                    return false; // the general way tells why
                }
                tell_plain_result(lines, sink, [&] {
                    return ShownOutcome{OutcomeKind::result, std::nullopt, nullptr, start,
                                        std::nullopt,        *real};
                });
                return true;
            }
            const Number number = arithmetic::to_number(std::move(value));
            if (!append_result_label(out, number, options)) {
                return false; // the general way tells why
            }
            if (lines) {
                out.push_back('\n');
            }
            tell_plain_result(lines, sink, [&] {
                return ShownOutcome{OutcomeKind::result, std::nullopt, &number, start};
            });
            return true;
        },
        [&](const DefinitionsSource& source) {
            write_in_general(field_text, source, options, out, sink);
        });
}

} // namespace norvique
