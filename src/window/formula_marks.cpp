#include "formula_marks.h"

#include <QBrush>
#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace norvique {

namespace {

const QColor kMarkBackground(Qt::yellow);
const QColor kMarkForeground(Qt::red);

QString field_text(const QTextDocument& document) {
    QString text = document.toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace

ErrorMarks::ErrorMarks() {
    error_.setBackground(QBrush(kMarkBackground));
    error_.setForeground(QBrush(kMarkForeground));
}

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

void ErrorMarks::remove_all(QTextDocument& document) {
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(QTextCharFormat());
}

void ErrorMarks::highlight(QTextDocument& document,
                           const std::vector<std::size_t>& code_point_positions) const {
    const QString text = field_text(document);
    const std::vector<int> places = code_point_to_utf16_positions(text);
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.setCharFormat(QTextCharFormat());
    for (std::size_t position : code_point_positions) {
        if (position >= places.size()) {
            continue;
        }
        const int begin = places[position];
        const int end = position + 1 < places.size() ? places[position + 1] : text.size();
        cursor.setPosition(begin);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(error_);
    }
    cursor.endEditBlock();
}

void ErrorMarks::unmark(QTextDocument& document, int begin, int end) {
    const int last = document.characterCount() - 1; // the final paragraph separator
    begin = std::max(0, begin);
    end = std::min(end, last);
    if (begin >= end) {
        return;
    }
    QTextCursor cursor(&document);
    // Part of the edit that brought the text in, so one undo removes both.
    cursor.joinPreviousEditBlock();
    cursor.setPosition(begin);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.setCharFormat(QTextCharFormat());
    cursor.endEditBlock();
}

bool ErrorMarks::is_error_format(const QTextCharFormat& format) {
    return format.background().style() != Qt::NoBrush &&
           format.background().color() == kMarkBackground &&
           format.foreground().color() == kMarkForeground;
}

std::vector<int> ErrorMarks::marked_positions(const QTextDocument& document) {
    std::vector<int> positions;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid() || !is_error_format(fragment.charFormat())) {
                continue;
            }
            for (int i = 0; i < fragment.length(); ++i) {
                positions.push_back(fragment.position() + i);
            }
        }
    }
    return positions;
}

} // namespace norvique
