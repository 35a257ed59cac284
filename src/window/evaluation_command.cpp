// The evaluation command "Evaluer" and the reaction to key presses in the formula field.

#include <QPushButton>

#include "button_rows.h"
#include "definitions_file.h"
#include "error_marks.h"
#include "evaluation.h"
#include "formula_edit.h"
#include "journal.h"
#include "main_window.h"
#include "memory_column.h"
#include "result_label.h"
#include "result_text.h"

namespace norvique {

namespace {

QString from_utf8(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

void MainWindow::evaluate_expression() {
    const std::string field_text = text_input_->formula_text();
    const EvaluationOutcome outcome =
        evaluate_formula(field_text, [] { return load_variables_and_functions(); });

    switch (outcome.kind) {
    case OutcomeKind::empty_formula:
    case OutcomeKind::percent_misuse:
        result_label_->show_error(from_utf8(outcome.message));
        result_buttons_->copy_button->setEnabled(false);
        break;
    case OutcomeKind::parenthesis_error:
        marks_.highlight(*text_input_->document(), parenthesis_mark_positions(field_text, outcome));
        result_label_->show_error(from_utf8(outcome.message));
        result_buttons_->copy_button->setEnabled(false);
        break;
    case OutcomeKind::result:
        show_result(outcome);
        break;
    case OutcomeKind::division_by_zero:
        marks_.highlight(*text_input_->document(), division_mark_positions(field_text, outcome));
        result_label_->show_error(from_utf8(outcome.message));
        result_buttons_->copy_button->setEnabled(false);
        update_insert_button_state();
        break;
    case OutcomeKind::failure:
        result_label_->show_error(from_utf8(outcome.message));
        memory_->set_store_enabled(false);
        result_buttons_->copy_button->setEnabled(false);
        update_insert_button_state();
        break;
    }
}

// The steps of a result, in their order; a step that fails leaves the earlier ones done
// and shows its failure instead of carrying on.
void MainWindow::show_result(const EvaluationOutcome& outcome) {
    if (!outcome.value) {
        show_failure("résultat absent");
        return;
    }
    const Number& value = *outcome.value;
    state_.result_stored = value;
    const auto display =
        format_result(value, state_.use_two_decimals, state_.use_thousand_separator);
    if (!display) {
        show_failure(display.error().description);
        return;
    }
    result_label_->show_result(from_utf8(result_label_text(display.value())));
    state_.last_valid_result = value;
    if (state_.enable_logging) {
        if (const Status logged = log_calculation(outcome.formula, value); !logged) {
            show_failure(logged.error());
            return;
        }
    }
    result_buttons_->copy_button->setEnabled(true);
    memory_->set_store_enabled(true);
    update_insert_button_state();
}

void MainWindow::show_failure(const std::string& description) {
    result_label_->show_error(QStringLiteral("Erreur : ") + from_utf8(description));
    memory_->set_store_enabled(false);
    result_buttons_->copy_button->setEnabled(false);
    update_insert_button_state();
}

// Runs before the key acts, whatever the key; the text colour stays as it was.
void MainWindow::clear_result_on_change() {
    result_label_->clear_text();
    set_store_and_copy(false);
}

} // namespace norvique
