// The small commands on the formula field, the insert button's rule and the keep-above
// attribute.

#include <QPushButton>

#include "button_rows.h"
#include "formula_edit.h"
#include "keep_above.h"
#include "main_window.h"
#include "result_label.h"
#include "text.h"

namespace norvique {

void MainWindow::reuse_result() {
    const std::string field_text = text_input_->formula_text();
    const std::string_view trimmed = trim(field_text);
    if (trimmed.empty()) {
        result_label_->show_error(QStringLiteral("Formule non renseignée"));
        return;
    }
    text_input_->replace_all(
        QStringLiteral("(") +
        QString::fromUtf8(trimmed.data(), static_cast<qsizetype>(trimmed.size())) +
        QStringLiteral(")"));
}

void MainWindow::insert_last_result() {
    if (!state_.last_valid_result) {
        return;
    }
    text_input_->insert_at_cursor(
        QString::fromStdString(to_canonical_text(*state_.last_valid_result)));
}

void MainWindow::update_insert_button_state() {
    formula_buttons_->insert_result_button->setEnabled(state_.last_valid_result.has_value());
}

void MainWindow::clear_formula() {
    text_input_->replace_all(QString());
    result_label_->clear_text();
    result_buttons_->copy_button->setEnabled(false);
}

void MainWindow::toggle_topmost() {
    set_keep_above(*this, state_.stay_on_top);
}

} // namespace norvique
