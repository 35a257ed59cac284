#include "formula_accessible.h"

#include <algorithm>

#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "colours.h"
#include "formula_edit.h"

namespace norvique {

namespace {

// The colours of a mark as drawn, in the form the accessibility layer passes on to screen
// readers and checkers.
QString mark_attributes() {
    const auto rgb = [](const QColor& colour) {
        return QStringLiteral("rgb(%1,%2,%3)")
            .arg(colour.red())
            .arg(colour.green())
            .arg(colour.blue());
    };
    return QStringLiteral("background-color:%1;color:%2;")
        .arg(rgb(colours::mark_background), rgb(colours::mark_text));
}

class FormulaAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit FormulaAccessible(FormulaEdit* field)
        : QAccessibleWidget(field, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (type == QAccessible::EditableTextInterface) {
            return static_cast<QAccessibleEditableTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State shown = QAccessibleWidget::state();
        shown.editable = !field()->isReadOnly();
        shown.readOnly = field()->isReadOnly();
        shown.multiLine = true;
        shown.selectableText = true;
        return shown;
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) {
            return field()->toPlainText();
        }
        return QAccessibleWidget::text(kind);
    }

    // --- text ---------------------------------------------------------------------------

    void selection(int index, int* start, int* end) const override {
        const QTextCursor cursor = field()->textCursor();
        const bool any = index == 0 && cursor.hasSelection();
        *start = any ? cursor.selectionStart() : 0;
        *end = any ? cursor.selectionEnd() : 0;
    }
    int selectionCount() const override { return field()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0) {
            QTextCursor cursor = field()->textCursor();
            cursor.clearSelection();
            field()->setTextCursor(cursor);
        }
    }
    void setSelection(int index, int start, int end) override {
        if (index != 0) {
            return;
        }
        QTextCursor cursor = field()->textCursor();
        cursor.setPosition(clamped(start));
        cursor.setPosition(clamped(end), QTextCursor::KeepAnchor);
        field()->setTextCursor(cursor);
    }
    int cursorPosition() const override { return field()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor cursor = field()->textCursor();
        cursor.setPosition(clamped(position));
        field()->setTextCursor(cursor);
    }
    QString text(int start, int end) const override {
        const QString all = field()->toPlainText();
        start = std::clamp(start, 0, static_cast<int>(all.size()));
        end = std::clamp(end, start, static_cast<int>(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return field()->document()->characterCount() - 1; }
    QRect characterRect(int offset) const override {
        QTextCursor cursor(field()->document());
        cursor.setPosition(clamped(offset));
        QRect place = field()->cursorRect(cursor);
        const QString character = text(offset, offset + 1);
        place.setWidth(QFontMetrics(field()->font()).horizontalAdvance(character));
        return QRect(field()->viewport()->mapToGlobal(place.topLeft()), place.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint inside = field()->viewport()->mapFromGlobal(point);
        return field()->cursorForPosition(inside).position();
    }
    void scrollToSubstring(int start, int end) override {
        QTextCursor cursor = field()->textCursor();
        cursor.setPosition(clamped(end));
        cursor.setPosition(clamped(start));
        field()->setTextCursor(cursor);
        field()->ensureCursorVisible();
    }
    // A run of marked characters, or of unmarked ones up to the next mark.
    QString attributes(int offset, int* start, int* end) const override {
        const std::vector<int> marked = field()->marks().marked_positions();
        const int count = characterCount();
        if (offset < 0 || offset >= count) {
            *start = *end = offset;
            return QString();
        }
        const bool is_marked = std::binary_search(marked.begin(), marked.end(), offset);
        const auto marked_at = [&](int p) {
            return std::binary_search(marked.begin(), marked.end(), p);
        };
        int begin = offset;
        while (begin > 0 && marked_at(begin - 1) == is_marked) {
            --begin;
        }
        int finish = offset + 1;
        while (finish < count && marked_at(finish) == is_marked) {
            ++finish;
        }
        *start = begin;
        *end = finish;
        return is_marked ? mark_attributes() : QString();
    }

    // --- editing ------------------------------------------------------------------------

    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        QTextCursor cursor(field()->document());
        cursor.setPosition(clamped(start));
        cursor.setPosition(clamped(end), QTextCursor::KeepAnchor);
        cursor.insertText(text, QTextCharFormat());
        field()->setTextCursor(cursor);
    }

private:
    FormulaEdit* field() const { return static_cast<FormulaEdit*>(widget()); }
    int clamped(int position) const { return std::clamp(position, 0, characterCount()); }
};

QAccessibleInterface* accessible_for(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(FormulaEdit::staticMetaObject.className())) {
        return new FormulaAccessible(static_cast<FormulaEdit*>(object));
    }
    return nullptr;
}

} // namespace

void install_formula_accessibility() {
    static const bool installed = (QAccessible::installFactory(accessible_for), true);
    (void)installed;
}

} // namespace norvique
