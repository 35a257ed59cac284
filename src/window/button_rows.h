#pragma once
// The two rows of push buttons: the formula commands, and the result and journal commands.

#include <QWidget>

#include "editor_process.h"

class QPushButton;

namespace norvique {

class JournalButtons;

// Free space around each button of both rows, and above and below each row.
inline constexpr int kButtonSpacing = 5;

class FormulaButtonRow : public QWidget {
    Q_OBJECT

public:
    explicit FormulaButtonRow(QWidget* parent = nullptr);

    QPushButton* eval_button;
    QPushButton* reuse_button;
    QPushButton* insert_result_button;
    QPushButton* raz_button;
};

class ResultButtonRow : public QWidget {
    Q_OBJECT

public:
    ResultButtonRow(KeepAboveSwitch keep_above, QWidget* parent = nullptr);

    QPushButton* copy_button;
    JournalButtons* journal;
};

} // namespace norvique
