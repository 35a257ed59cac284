#pragma once
// The calculator's one window: it builds the panels in their order, holds the window state
// and wires the controls to their commands.

#include <QWidget>

#include "editor_process.h"
#include "formula_marks.h"
#include "window_state.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace norvique {

struct EvaluationOutcome;
class DefinitionsRow;
class FormulaButtonRow;
class FormulaEdit;
class InfoLink;
class MemoryColumn;
class OptionRow;
class ResultButtonRow;
class ResultLabel;

inline constexpr int kStartWidth = 680;
inline constexpr int kStartHeight = 530;

QString window_title();

class MainWindow : public QWidget {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);

    const WindowState& state() const { return state_; }
    const ErrorMarks& marks() const { return marks_; }

    // Evaluation command and key-press reaction.
    void evaluate_expression();
    void clear_result_on_change();

    // Formula field commands, keep-above and the insert button's rule.
    void reuse_result();
    void insert_last_result();
    void update_insert_button_state();
    void clear_formula();
    void toggle_topmost();

    // Display options and copy.
    void update_display();
    void copy_to_clipboard();

private:
    void build_rows();
    void wire_commands();
    void set_focus_order();
    KeepAboveSwitch keep_above_switch();

    void show_result(const EvaluationOutcome& outcome);
    void show_failure(const std::string& description);
    void set_store_and_copy(bool enabled);

    WindowState state_;
    ErrorMarks marks_;

    QLabel* text_input_label_ = nullptr;
    FormulaEdit* text_input_ = nullptr;
    OptionRow* options_ = nullptr;
    FormulaButtonRow* formula_buttons_ = nullptr;
    ResultLabel* result_label_ = nullptr;
    ResultButtonRow* result_buttons_ = nullptr;
    QPushButton* edit_button_ = nullptr;
    DefinitionsRow* definitions_ = nullptr;
    MemoryColumn* memory_ = nullptr;
    InfoLink* link_label_ = nullptr;
};

} // namespace norvique
