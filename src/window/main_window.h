#pragma once
// The calculator's one window: it builds the panels in their order, forwards each event to
// the session and shows what the session says.

#include <cstdint>
#include <optional>

#include <QWidget>

#include "calculator_session.h"
#include "window_desktop.h"

class QCheckBox;
class QIcon;
class QLabel;
class QPushButton;

namespace norvique {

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

// The program's icon, the same drawing as the menu entry's (a resource of the program).
QIcon program_icon();

class MainWindow : public QWidget {
    Q_OBJECT

public:
    // `options` are those the boxes start with.
    explicit MainWindow(const SessionOptions& options = {}, QWidget* parent = nullptr);

    const CalculatorSession& session() const { return session_; }

    // A command stopped short (out of memory): the label says why in red.
    void report_failure(const std::string& description);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_rows();
    // The start size, or less where the screen is smaller.
    void fit_to_screen();
    void wire_commands();
    void set_focus_order();

    // After every command: applies what it did to the field, the marks and the clipboard,
    // renders the view, then gives the field the focus where the command says so.
    void run(const CommandEffects& effects);
    // Shows the session's view: the label, the button states, the boxes, the slots, and the
    // lists when they were taken anew since last shown.
    void render();

    WindowDesktop desktop_;
    CalculatorSession session_;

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

    // The lists' version last shown; none before the first render.
    std::optional<std::uint64_t> shown_lists_version_;
};

} // namespace norvique
