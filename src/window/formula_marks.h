#pragma once
// The `error` marks of the formula field: yellow background, red text, each on one
// character. They are drawn over the text, not stored in it, so they are no part of the
// text's undo history; each follows its character as the text is edited and goes with it.

#include <cstddef>
#include <vector>

#include <QList>
#include <QString>
#include <QTextEdit>

class QPlainTextEdit;

namespace norvique {

class FormulaMarks {
public:
    explicit FormulaMarks(QPlainTextEdit& field);

    // Removes every mark, then marks the characters at `code_point_positions` (positions in
    // characters of the field's text; one outside the Basic Multilingual Plane is two
    // places in the document). Positions past the end mark nothing.
    void highlight(const std::vector<std::size_t>& code_point_positions);

    // After an edit: a mark whose character went is gone; text typed right after a marked
    // character never takes its mark.
    void follow_edit();

    // The document positions of the marked characters, ascending.
    std::vector<int> marked_positions() const;

private:
    void show();

    QPlainTextEdit& field_;
    QList<QTextEdit::ExtraSelection> marks_;
};

// The document position of each character of `text`, by code point: a surrogate pair is one
// character and two positions; a lone surrogate is one of each.
std::vector<int> code_point_to_utf16_positions(const QString& text);

} // namespace norvique
