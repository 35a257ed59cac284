#pragma once
// The two rows of push buttons: the formula commands, and the result and journal commands.
// The rows hold the buttons; the window wires them to the session.

#include <QWidget>

class QPushButton;

namespace norvique {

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
    explicit ResultButtonRow(QWidget* parent = nullptr);

    QPushButton* copy_button;
    QPushButton* clear_log_button;
    QPushButton* view_log_button;
};

} // namespace norvique
