#pragma once
// The `error` mark of the formula field: yellow background, red text, carried by the
// characters of the field's document so it follows them as the text is edited.

#include <cstddef>
#include <vector>

#include <QString>
#include <QTextCharFormat>

class QTextDocument;

namespace norvique {

class ErrorMarks {
public:
    ErrorMarks();

    const QTextCharFormat& format() const { return error_; }

    // Removes every mark, then marks the characters at `code_point_positions` (positions in
    // characters of the field's text; one outside the Basic Multilingual Plane is two
    // places in the document). Positions past the end mark nothing.
    void highlight(QTextDocument& document,
                   const std::vector<std::size_t>& code_point_positions) const;

    static void remove_all(QTextDocument& document);

    // Takes the mark off the document range [begin, end): text that enters the field never
    // takes the mark of the character next to it.
    static void unmark(QTextDocument& document, int begin, int end);

    // The document positions of the marked characters, ascending.
    static std::vector<int> marked_positions(const QTextDocument& document);

    static bool is_error_format(const QTextCharFormat& format);

private:
    QTextCharFormat error_;
};

// The document position of each character of `text`, by code point: a surrogate pair is one
// character and two positions; a lone surrogate is one of each.
std::vector<int> code_point_to_utf16_positions(const QString& text);

} // namespace norvique
