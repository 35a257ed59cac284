#pragma once
// The formula field: a plain multi-line text field that reports every key press before the
// key acts, and shows the error marks over its characters.

#include <string>
#include <vector>

#include <QPlainTextEdit>

#include "formula_marks.h"
#include "session_view.h"

namespace norvique {

class FormulaEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    FormulaEdit(int lines, int characters, QWidget* parent = nullptr);

    // The whole text as UTF-8, line breaks as "\n".
    std::string formula_text() const;

    // The text and the insertion cursor, in characters (code points).
    FieldState field_state() const;

    // Makes the session's edit: an insertion at the cursor leaves a selection in place; a
    // replacement of the whole text takes its marks with it. Not a key press, and an undo
    // step of its own.
    void apply_edit(const FieldEdit& edit);

    // What is typed next is a step of its own in the undo history, not merged with the
    // typing before (Qt merges a run of typing into one step).
    void end_undo_step();

    FormulaMarks& marks() { return marks_; }
    const FormulaMarks& marks() const { return marks_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Any key, also one that changes nothing (Shift, an arrow), before it takes effect.
    void keyPressed();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    void apply_command_edit(const FieldEdit& edit);
    // Replaces the whole content, its marks with it; the cursor ends after the new text.
    void replace_all(const QString& text);
    int lines_;
    int characters_;
    FormulaMarks marks_;
};

} // namespace norvique
