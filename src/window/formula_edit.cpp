#include "formula_edit.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "focus_keys.h"
#include "formula_accessible.h"
#include "formula_marks.h"

namespace norvique {

FormulaEdit::FormulaEdit(int lines, int characters, QWidget* parent)
    : QPlainTextEdit(parent), lines_(lines), characters_(characters), marks_(*this) {
    // Long formulas wrap at any character, as a plain text field does.
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setTabChangesFocus(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(document(), &QTextDocument::contentsChanged, this, [this] { marks_.follow_edit(); });
    install_formula_accessibility();
}

QSize FormulaEdit::sizeHint() const {
    const QFontMetrics metrics(font());
    const int frame = 2 * frameWidth();
    const int margins = 2 * static_cast<int>(document()->documentMargin());
    const int width = characters_ * metrics.horizontalAdvance(QLatin1Char('0')) + margins + frame;
    const int height = lines_ * metrics.lineSpacing() + margins + frame;
    return {width, height};
}

QSize FormulaEdit::minimumSizeHint() const {
    return sizeHint();
}

std::string FormulaEdit::formula_text() const {
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    // Shift+Return puts a soft line break (U+2028): it shows as a line break, so it is one.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text.toStdString();
}

bool FormulaEdit::event(QEvent* event) {
    // Before QWidget::event: Tab would otherwise be handled (as a focus move or a tab
    // character) without passing through keyPressEvent first.
    if (event->type() == QEvent::KeyPress) {
        emit keyPressed();
    }
    return QPlainTextEdit::event(event);
}

void FormulaEdit::contextMenuEvent(QContextMenuEvent* event) {
    // The Menu key reaches the field as a request for the context menu, not as a key press;
    // it is a key like any other.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        emit keyPressed();
    }
    QPlainTextEdit::contextMenuEvent(event);
}

void FormulaEdit::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Tab leaves the field (Tab itself types a tab character into the formula).
    if (const FocusStep step = focus_step(*event); step != FocusStep::none) {
        // QPlainTextEdit refuses to move the focus while Tab types a tab; ask the widget.
        QWidget::focusNextPrevChild(step == FocusStep::next);
        return;
    }
    // Ctrl+Y and Ctrl+Shift+Z redo on every desktop: Qt binds only one of them, by theme.
    const bool control = event->modifiers() == Qt::ControlModifier;
    const bool control_shift = event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
    if ((control && event->key() == Qt::Key_Y) || (control_shift && event->key() == Qt::Key_Z)) {
        redo();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void FormulaEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty()) {
        emit keyPressed();
    }
    QPlainTextEdit::inputMethodEvent(event);
}

void FormulaEdit::insertFromMimeData(const QMimeData* source) {
    // Plain text only: pasted or dropped rich text brings no formats of its own.
    if (!source->hasText()) {
        return;
    }
    const QString text = source->text();
    QTextCursor cursor = textCursor();
    // A step of its own in the undo history, as in any text field.
    cursor.beginEditBlock();
    cursor.insertText(text, QTextCharFormat());
    cursor.endEditBlock();
    setTextCursor(cursor);
    ensureCursorVisible();
}

FieldState FormulaEdit::field_state() const {
    FieldState field{formula_text(), 0};
    const QString text = document()->toRawText();
    const int position = textCursor().position();
    std::size_t characters = 0;
    for (int i = 0; i < position && i < text.size(); ++i) {
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate())) {
            ++characters;
        }
    }
    field.cursor = characters;
    return field;
}

void FormulaEdit::apply_edit(const FieldEdit& edit) {
    // A command's edit is an undo step of its own, apart from the typing around it.
    end_undo_step();
    apply_command_edit(edit);
    end_undo_step();
}

void FormulaEdit::apply_command_edit(const FieldEdit& edit) {
    const QString inserted = QString::fromStdString(edit.text);
    const std::vector<int> places = code_point_to_utf16_positions(document()->toRawText());
    const int length = document()->characterCount() - 1;
    const auto place = [&](std::size_t index) {
        return index < places.size() ? places[index] : length;
    };
    if (edit.from == 0 && place(edit.to) >= length) {
        replace_all(inserted);
    } else if (edit.from == edit.to) {
        QTextCursor cursor = textCursor();
        cursor.clearSelection();
        cursor.setPosition(place(edit.from));
        cursor.insertText(inserted, QTextCharFormat());
        setTextCursor(cursor);
    } else {
        QTextCursor cursor(document());
        cursor.setPosition(place(edit.from));
        cursor.setPosition(place(edit.to), QTextCursor::KeepAnchor);
        cursor.insertText(inserted, QTextCharFormat());
        setTextCursor(cursor);
    }
}

void FormulaEdit::end_undo_step() {
    // The document merges a typed character into the step before only while it counts as
    // modified since that step.
    document()->setModified(false);
}

void FormulaEdit::replace_all(const QString& text) {
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    cursor.setCharFormat(QTextCharFormat());
    cursor.insertText(text, QTextCharFormat());
    cursor.endEditBlock();
    setTextCursor(cursor);
}

} // namespace norvique
