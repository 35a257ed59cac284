#include "main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "button_rows.h"
#include "definitions_row.h"
#include "formula_edit.h"
#include "info_link.h"
#include "journal_buttons.h"
#include "keep_above.h"
#include "memory_column.h"
#include "option_row.h"
#include "push_button.h"
#include "result_label.h"

#ifndef NORVIQUE_INFO_HOST
#define NORVIQUE_INFO_HOST "www.norvique.fr"
#endif

namespace norvique {

namespace {

constexpr int kFormulaLines = 5;
constexpr int kFormulaCharacters = 80;

} // namespace

QString window_title() {
    const QString application = QStringLiteral("Norvique");
    const QString version = QStringLiteral("v1.0beta du 05/10/2024");
    return application + QLatin1Char(' ') + version;
}

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("root"));
    setWindowTitle(window_title());
    resize(kStartWidth, kStartHeight);
    build_rows();
    wire_commands();
    set_focus_order();
    // The mark style exists from construction (marks_); the window starts above the others.
    toggle_topmost();
}

KeepAboveSwitch MainWindow::keep_above_switch() {
    return KeepAboveSwitch{[this] { set_keep_above(*this, false); }, [this] { toggle_topmost(); }};
}

void MainWindow::build_rows() {
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    text_input_label_ = new QLabel(QStringLiteral("Formule de calcul :"), this);
    text_input_label_->setObjectName(QStringLiteral("text_input_label"));
    rows->addWidget(text_input_label_, 0, Qt::AlignHCenter);

    text_input_ = new FormulaEdit(kFormulaLines, kFormulaCharacters, this);
    text_input_->setObjectName(QStringLiteral("text_input"));
    text_input_->setAccessibleName(QStringLiteral("Formule de calcul"));
    text_input_label_->setBuddy(text_input_);
    rows->addWidget(text_input_, 0, Qt::AlignHCenter);
    connect(text_input_, &FormulaEdit::keyPressed, this, &MainWindow::clear_result_on_change);

    options_ = new OptionRow(this);
    rows->addWidget(options_, 0, Qt::AlignHCenter);

    formula_buttons_ = new FormulaButtonRow(this);
    rows->addWidget(formula_buttons_, 0, Qt::AlignHCenter);

    result_label_ = new ResultLabel(this);
    result_label_->setObjectName(QStringLiteral("result_label"));
    rows->addWidget(result_label_, 0, Qt::AlignHCenter);

    result_buttons_ = new ResultButtonRow(keep_above_switch(), this);
    rows->addWidget(result_buttons_, 0, Qt::AlignHCenter);

    edit_button_ = make_button(QStringLiteral("Éditer les variables et fonctions personnalisées"),
                               "edit_button", this, QString(),
                               QStringLiteral("Ouvrir VARIABLES.TXT dans l'éditeur de texte"));
    rows->addWidget(edit_button_, 0, Qt::AlignHCenter);

    definitions_ = new DefinitionsRow(keep_above_switch(), this);
    rows->addWidget(definitions_, 0, Qt::AlignHCenter);
    definitions_->update_function_list();
    definitions_->update_variable_list();

    // The memory area and the link share what is left below the lists: the memory items
    // from the left, centred in that height; the link in the bottom right corner.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    memory_ = new MemoryColumn(this);
    memory_->initialize_memory_buttons();
    bottom->addWidget(memory_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    bottom->addStretch(1);
    link_label_ = new InfoLink(QStringLiteral(NORVIQUE_INFO_HOST), this);
    bottom->addWidget(link_label_, 0, Qt::AlignRight | Qt::AlignBottom);
    rows->addLayout(bottom, 1);
}

void MainWindow::wire_commands() {
    connect(options_->two_decimals_radio, &QCheckBox::toggled, this, [this](bool on) {
        state_.use_two_decimals = on;
        update_display();
    });
    connect(options_->thousand_separator_radio, &QCheckBox::toggled, this, [this](bool on) {
        state_.use_thousand_separator = on;
        update_display();
    });
    connect(options_->topmost_checkbutton, &QCheckBox::toggled, this, [this](bool on) {
        state_.stay_on_top = on;
        toggle_topmost();
    });
    connect(options_->log_checkbutton, &QCheckBox::toggled, this,
            [this](bool on) { state_.enable_logging = on; });

    connect(formula_buttons_->eval_button, &QPushButton::clicked, this,
            &MainWindow::evaluate_expression);
    connect(formula_buttons_->reuse_button, &QPushButton::clicked, this, &MainWindow::reuse_result);
    connect(formula_buttons_->insert_result_button, &QPushButton::clicked, this,
            &MainWindow::insert_last_result);
    connect(formula_buttons_->raz_button, &QPushButton::clicked, this, &MainWindow::clear_formula);
    connect(result_buttons_->copy_button, &QPushButton::clicked, this,
            &MainWindow::copy_to_clipboard);
    connect(edit_button_, &QPushButton::clicked, definitions_, &DefinitionsRow::edit_variables);

    // A choice in a list: the label's text alone is emptied, then the entry is inserted.
    connect(definitions_, &DefinitionsRow::entryChosen, this, [this](const QString& text) {
        result_label_->clear_text();
        text_input_->insert_at_cursor(text);
    });

    connect(memory_, &MemoryColumn::storeRequested, this,
            [this](int slot) { memory_->save_to_memory(slot, state_.result_stored); });
    connect(memory_, &MemoryColumn::recallStarted, result_label_, &ResultLabel::clear_text);
    connect(memory_, &MemoryColumn::recalled, text_input_, &FormulaEdit::insert_at_cursor);
}

void MainWindow::set_focus_order() {
    QList<QWidget*> order{text_input_,
                          options_->two_decimals_radio,
                          options_->thousand_separator_radio,
                          options_->topmost_checkbutton,
                          options_->log_checkbutton,
                          formula_buttons_->eval_button,
                          formula_buttons_->reuse_button,
                          formula_buttons_->insert_result_button,
                          formula_buttons_->raz_button,
                          result_buttons_->copy_button,
                          result_buttons_->journal->clear_log_button,
                          result_buttons_->journal->view_log_button,
                          edit_button_,
                          definitions_->function_combobox,
                          definitions_->variable_combobox};
    for (int slot = 0; slot < kMemorySlotCount; ++slot) {
        order << memory_->memo_buttons[slot];
    }
    for (int slot = 0; slot < kMemorySlotCount; ++slot) {
        order << memory_->recall_buttons[slot];
    }
    order << memory_->raz_memory_button;
    for (int i = 0; i + 1 < order.size(); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }
}

void MainWindow::set_store_and_copy(bool enabled) {
    result_buttons_->copy_button->setEnabled(enabled);
    memory_->set_store_enabled(enabled);
}

} // namespace norvique
