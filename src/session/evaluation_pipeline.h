#pragma once
// A formula's way from the text typed to the text the result label shows: evaluation,
// then the display text. The window's "Evaluer" and norvique-eval both go through here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "evaluation.h"
#include "plain_arithmetic.h"
#include "result_text.h"

namespace norvique {

struct PresentedOutcome {
    EvaluationOutcome outcome; // as the evaluation gave it
    // The outcome's kind, but failure for a result whose display text cannot be made.
    OutcomeKind shown_kind = OutcomeKind::empty_formula;
    std::optional<ErrorKind> error_kind;
    // "Résultat : " and the display text, the message, or why the display text could not
    // be made ("Erreur : ...").
    std::string label;

    bool is_result() const { return shown_kind == OutcomeKind::result; }
    // The label without "Résultat : ".
    std::string_view label_body() const;
    const std::string& label_text() const { return label; }
    // What "Copier le résultat" would put on the clipboard ("1500,48"); nothing for an
    // outcome that is no result, as the button is then disabled.
    std::optional<std::string> clipboard() const;
};

// Never fails and never throws. A text that is not UTF-8 is a failure, "Erreur : Formule
// non UTF-8", whatever its size. A formula of plain arithmetic is evaluated the
// shorter way (evaluate_plain_arithmetic) when that gives its result.
PresentedOutcome present_evaluation(std::string_view field_text,
                                    const DefinitionsSource& definitions,
                                    const DisplayOptions& options);

// What is shown of a formula's outcome, as present_evaluation shows it, for a writer whose
// label was written in its own text; valid during the call that tells it only.
struct ShownOutcome {
    OutcomeKind shown_kind = OutcomeKind::empty_formula;
    std::optional<ErrorKind> error_kind;
    const Number* value = nullptr; // the value of a result shown, else none
    std::size_t label_start = 0;   // the label runs from here to the end of the text
    // A result's value that the plain way computed as a machine integer, or as a real,
    // where `value` is none: no Number was made of it.
    std::optional<std::int64_t> word = std::nullopt;
    std::optional<double> real = std::nullopt;
    // The same for an integer of up to 128 bits beyond a word.
    std::optional<arithmetic::WideInt> wide = std::nullopt;

    bool is_result() const { return shown_kind == OutcomeKind::result; }
    // PresentedOutcome::clipboard() for this outcome, whose label is `label`.
    std::optional<std::string> clipboard(std::string_view label) const;
};

// Told what is shown once the label is written. A sink whose result lines are their labels
// says so: the plain way then ends such a line itself and tells that sink nothing of it.
class PresentedOutcomeSink {
public:
    virtual void presented(const ShownOutcome& shown) = 0;

    // A result the plain way gives is a line: its label and '\n'.
    bool results_are_label_lines() const { return results_are_label_lines_; }

protected:
    explicit PresentedOutcomeSink(bool results_are_label_lines = false)
        : results_are_label_lines_(results_are_label_lines) {}
    ~PresentedOutcomeSink() = default;

private:
    bool results_are_label_lines_;
};

// The label present_evaluation would give, written in place at the end of `out`, then
// what is shown told to `sink`: a batch writes its lines with no outcome record, label
// string or copy between the evaluation and its output. The same rules and the same
// plain way as present_evaluation, which a writer of lines never needs.
void write_presented_evaluation(std::string_view field_text, const DefinitionsSource& definitions,
                                const DisplayOptions& options, std::string& out,
                                PresentedOutcomeSink& sink);

} // namespace norvique
