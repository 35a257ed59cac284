#include "main_window.h"

#include <algorithm>

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include "button_rows.h"
#include "command_origin.h"
#include "definitions_row.h"
#include "file_follower.h"
#include "focus_keys.h"
#include "formula_edit.h"
#include "info_link.h"
#include "memory_column.h"
#include "option_row.h"
#include "push_button.h"
#include "result_label.h"
#include "scrolled_contents.h"
#include "start_size.h"

#ifndef NORVIQUE_INFO_HOST
#define NORVIQUE_INFO_HOST "www.norvique.fr"
#endif

namespace norvique {

namespace {

constexpr int kFormulaLines = 5;
constexpr int kFormulaCharacters = 80;

// Screen readers take an application's top-level window for a frame (a plain widget would be
// a filler) and announce its title when the user switches to it.
QAccessibleInterface* window_accessible(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(MainWindow::staticMetaObject.className())) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    return nullptr;
}

} // namespace

QIcon program_icon() {
    // The menu's SVG as drawn at the build, pixels as they are (see icon_render.cpp): each
    // size the window manager is given is shown as drawn, and Qt scales the nearest for
    // any other size.
    QIcon icon;
    for (const int size : {16, 32, 64, 128}) {
        const QResource drawing(QStringLiteral(":/norvique/norvique-%1.rgba").arg(size));
        const QByteArray pixels = drawing.uncompressedData();
        if (pixels.size() != qsizetype{4} * size * size) {
            continue;
        }
        const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), size, size, 4 * size,
                           QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QString window_title() {
    const QString application = QStringLiteral("Norvique");
    const QString version = QStringLiteral("v1.0beta du 05/10/2024");
    return application + QLatin1Char(' ') + version;
}

MainWindow::MainWindow(const SessionOptions& options, QWidget* parent)
    : QWidget(parent), desktop_(*this), session_(desktop_, working_folder_files(), options) {
    // Before the title is set: announcing it makes the toolkit pick an interface.
    static const bool factory_installed = (QAccessible::installFactory(window_accessible), true);
    (void)factory_installed;
    watch_command_origin();
    setObjectName(QStringLiteral("root"));
    setWindowTitle(window_title());
    setWindowIcon(program_icon());
    build_rows();
    fit_to_screen();
    wire_commands();
    set_focus_order();
    // The controls take their first states from the session's first view.
    run(session_.start());
    // The lists and the slots then follow their files.
    new FileFollower(
        session_, [this](const CommandEffects& effects) { run(effects); }, this);
}

void MainWindow::fit_to_screen() {
    QSize room = screen()->availableGeometry().size();
    // The window manager's frame is only known once the window is shown; the title bar
    // and the borders take about what the style draws for them.
    const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight);
    room -= QSize(2 * border, title + 2 * border);
    // The lists are as wide as their characters, which in most fonts takes a little more
    // than the usual width: the window then starts as wide as its rows, where there is room.
    const QWidget* contents = findChild<QWidget*>(QStringLiteral("contents"));
    const int rows_width = contents != nullptr ? contents->sizeHint().width() : 0;
    const QSize wanted(std::max(kStartWidth, rows_width), kStartHeight);
    resize(fitted_start_size(wanted, room, minimumSizeHint()));
}

void MainWindow::build_rows() {
    auto* rows = new QVBoxLayout(scrolled_contents(*this));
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

    options_ = new OptionRow(this);
    rows->addWidget(options_, 0, Qt::AlignHCenter);

    formula_buttons_ = new FormulaButtonRow(this);
    rows->addWidget(formula_buttons_, 0, Qt::AlignHCenter);

    result_label_ = new ResultLabel(this);
    result_label_->setObjectName(QStringLiteral("result_label"));
    rows->addWidget(result_label_, 0, Qt::AlignHCenter);

    result_buttons_ = new ResultButtonRow(this);
    rows->addWidget(result_buttons_, 0, Qt::AlignHCenter);

    edit_button_ = make_button(QStringLiteral("Éditer les variables et fonctions personnalisées"),
                               "edit_button", this, QString(),
                               QStringLiteral("Ouvrir VARIABLES.TXT dans l'éditeur de texte"));
    rows->addWidget(edit_button_, 0, Qt::AlignHCenter);

    definitions_ = new DefinitionsRow(this);
    rows->addWidget(definitions_, 0, Qt::AlignHCenter);

    // The memory area and the link share what is left below the lists: the memory items
    // from the left, centred in that height; the link in the bottom right corner.
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(0);
    memory_ = new MemoryColumn(this);
    bottom->addWidget(memory_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    bottom->addStretch(1);
    link_label_ = new InfoLink(QStringLiteral(NORVIQUE_INFO_HOST), this);
    bottom->addWidget(link_label_, 0, Qt::AlignRight | Qt::AlignBottom);
    rows->addLayout(bottom, 1);
}

// Every event goes to the session; what it changed is shown once the command returns.
void MainWindow::wire_commands() {
    CalculatorSession& session = session_;
    FormulaEdit* field = text_input_;

    connect(field, &FormulaEdit::keyPressed, this,
            [this, &session] { run(session.clear_result_on_change()); });

    connect(options_->two_decimals_radio, &QCheckBox::toggled, this,
            [this, &session](bool on) { run(session.set_two_decimals(on)); });
    connect(options_->thousand_separator_radio, &QCheckBox::toggled, this,
            [this, &session](bool on) { run(session.set_thousand_separator(on)); });
    connect(options_->topmost_checkbutton, &QCheckBox::toggled, this,
            [this, &session](bool on) { run(session.set_stay_on_top(on)); });
    connect(options_->log_checkbutton, &QCheckBox::toggled, this,
            [this, &session](bool on) { run(session.set_logging(on)); });

    connect(formula_buttons_->eval_button, &QPushButton::clicked, this, [this, &session, field] {
        // What is typed after an evaluation is undone on its own.
        field->end_undo_step();
        run(session.evaluate_expression(field->formula_text(), command_origin()));
    });
    connect(formula_buttons_->reuse_button, &QPushButton::clicked, this, [this, &session, field] {
        run(session.reuse_result(field->field_state(), command_origin()));
    });
    connect(formula_buttons_->insert_result_button, &QPushButton::clicked, this,
            [this, &session, field] {
                run(session.insert_last_result(field->field_state(), command_origin()));
            });
    connect(formula_buttons_->raz_button, &QPushButton::clicked, this, [this, &session, field] {
        run(session.clear_formula(field->field_state(), command_origin()));
    });

    connect(result_buttons_->copy_button, &QPushButton::clicked, this,
            [this, &session] { run(session.copy_to_clipboard()); });
    connect(result_buttons_->clear_log_button, &QPushButton::clicked, this,
            [this, &session] { run(session.clear_log()); });
    connect(result_buttons_->view_log_button, &QPushButton::clicked, this,
            [this, &session] { run(session.view_log()); });

    connect(edit_button_, &QPushButton::clicked, this,
            [this, &session] { run(session.edit_variables()); });
    connect(
        definitions_, &DefinitionsRow::entryChosen, this,
        [this, &session, field](const QString& text) {
            run(session.choose_entry(text.toStdString(), field->field_state(), command_origin()));
        });

    connect(memory_, &MemoryColumn::storeRequested, this,
            [this, &session](int slot) { run(session.save_to_memory(slot)); });
    connect(memory_, &MemoryColumn::recallRequested, this, [this, &session, field](int slot) {
        run(session.recall_from_memory(slot, field->field_state(), command_origin()));
    });
    connect(memory_, &MemoryColumn::clearRequested, this,
            [this, &session] { run(session.clear_memory()); });
}

void MainWindow::report_failure(const std::string& description) {
    run(session_.report_failure(description));
}

void MainWindow::run(const CommandEffects& effects) {
    if (effects.field_edit) {
        text_input_->apply_edit(*effects.field_edit);
    }
    if (effects.marks) {
        text_input_->marks().highlight(*effects.marks);
    }
    if (effects.clipboard) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(QString::fromStdString(*effects.clipboard));
    }
    render();
    if (effects.focus_field) {
        text_input_->setFocus(Qt::OtherFocusReason);
    }
}

void MainWindow::render() {
    const SessionView& view = session_.view();
    if (view.label_role) {
        result_label_->show_colour(*view.label_role == LabelRole::error);
    }
    result_label_->show_text(QString::fromStdString(view.label_text));
    options_->show_options(view.options, view.keep_above_refusal);
    result_buttons_->copy_button->setEnabled(view.copy_enabled);
    formula_buttons_->insert_result_button->setEnabled(view.insert_enabled);
    memory_->set_store_enabled(view.store_enabled);
    memory_->show_slots(view.memory_slots);
    if (shown_lists_version_ != view.lists_version) {
        definitions_->show_entries(view.function_entries, view.variable_entries);
        shown_lists_version_ = view.lists_version;
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Tab from a check box, a button or a list, before the control reads it (a list
    // would take it for a letter to look for).
    if (event->type() == QEvent::KeyPress) {
        if (const FocusStep step = focus_step(*static_cast<QKeyEvent*>(event));
            step != FocusStep::none) {
            focusNextPrevChild(step == FocusStep::next);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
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
                          result_buttons_->clear_log_button,
                          result_buttons_->view_log_button,
                          edit_button_,
                          definitions_->function_combobox,
                          definitions_->variable_combobox};
    for (int slot = 0; slot < kMemorySlotCount; ++slot) {
        order << memory_->memo_buttons[slot];
    }
    for (int slot = 0; slot < kMemorySlotCount; ++slot) {
        order << memory_->recall_buttons[slot];
    }
    order << memory_->raz_memory_button << link_label_;
    for (int i = 0; i + 1 < order.size(); ++i) {
        setTabOrder(order[i], order[i + 1]);
    }
    // The field moves on by itself, after its key reaction.
    for (QWidget* control : order.mid(1)) {
        control->installEventFilter(this);
    }
}

} // namespace norvique
