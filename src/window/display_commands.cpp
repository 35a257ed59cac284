// Redisplay of the stored result after a display option changes, and copy to the clipboard.

#include <QClipboard>
#include <QGuiApplication>

#include "main_window.h"
#include "result_label.h"
#include "result_text.h"

namespace norvique {

void MainWindow::update_display() {
    if (!state_.result_stored) {
        return;
    }
    const auto display = format_result(*state_.result_stored, state_.use_two_decimals,
                                       state_.use_thousand_separator);
    if (!display) {
        return; // the label keeps its text
    }
    result_label_->set_text_only(QString::fromStdString(result_label_text(display.value())));
}

void MainWindow::copy_to_clipboard() {
    const auto text = clipboard_text(result_label_->text().toStdString());
    if (!text) {
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(*text));
}

} // namespace norvique
