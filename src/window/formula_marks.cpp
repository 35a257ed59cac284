#include "formula_marks.h"

#include "colours.h"

#include <algorithm>

#include <QBrush>
#include <QColor>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>

namespace norvique {

namespace {

QTextCharFormat mark_format() {
    QTextCharFormat error;
    error.setBackground(QBrush(colours::mark_background));
    error.setForeground(QBrush(colours::mark_text));
    return error;
}

} // namespace

std::vector<int> code_point_to_utf16_positions(const QString& text) {
    std::vector<int> positions;
    positions.reserve(static_cast<std::size_t>(text.size()));
    for (int i = 0; i < text.size(); ++i) {
        positions.push_back(i);
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        }
    }
    return positions;
}

FormulaMarks::FormulaMarks(QPlainTextEdit& field) : field_(field) {}

void FormulaMarks::highlight(const std::vector<std::size_t>& code_point_positions) {
    QTextDocument& document = *field_.document();
    const QString text = document.toRawText();
    const std::vector<int> places = code_point_to_utf16_positions(text);
    marks_.clear();
    const QTextCharFormat format = mark_format();
    for (std::size_t position : code_point_positions) {
        if (position >= places.size()) {
            continue;
        }
        const int begin = places[position];
        const int end = position + 1 < places.size() ? places[position + 1] : text.size();
        QTextEdit::ExtraSelection mark;
        mark.cursor = QTextCursor(&document);
        mark.cursor.setPosition(begin);
        mark.cursor.setPosition(end, QTextCursor::KeepAnchor);
        mark.format = format;
        marks_.push_back(mark);
    }
    show();
}

void FormulaMarks::follow_edit() {
    if (marks_.isEmpty()) {
        return;
    }
    const QString text = field_.document()->toRawText();
    QList<QTextEdit::ExtraSelection> kept;
    for (QTextEdit::ExtraSelection& mark : marks_) {
        // The cursors move with the text. Its start stays on the marked character; its
        // end also moves past text inserted right after that character, which must not
        // take the mark: the mark is put back on its one character.
        const int begin = mark.cursor.selectionStart();
        if (!mark.cursor.hasSelection() || begin >= text.size()) {
            continue; // the character was removed
        }
        const bool pair = text[begin].isHighSurrogate() && begin + 1 < text.size() &&
                          text[begin + 1].isLowSurrogate();
        const int end = begin + (pair ? 2 : 1);
        if (mark.cursor.selectionEnd() != end || mark.cursor.anchor() != begin) {
            mark.cursor.setPosition(begin);
            mark.cursor.setPosition(end, QTextCursor::KeepAnchor);
        }
        kept.push_back(mark);
    }
    marks_ = std::move(kept);
    show();
}

std::vector<int> FormulaMarks::marked_positions() const {
    std::vector<int> positions;
    for (const QTextEdit::ExtraSelection& mark : marks_) {
        for (int p = mark.cursor.selectionStart(); p < mark.cursor.selectionEnd(); ++p) {
            positions.push_back(p);
        }
    }
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    return positions;
}

void FormulaMarks::show() {
    field_.setExtraSelections(marks_);
}

} // namespace norvique
