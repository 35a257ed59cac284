#include "definitions_row.h"

#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QtMath>

#include <algorithm>
#include <cstddef>
#include <functional>

namespace norvique {

namespace {

// A closed read-only combo box steps its entry on a wheel turn, an arrow key or a letter,
// and reports each step as a choice: browsing would insert names into the formula. Only a
// choice in the open list counts: the wheel and the other keys do nothing here, Up and
// Down open the list.
class BrowseGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Wheel) {
            return true;
        }
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        auto* list = static_cast<QComboBox*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (key->modifiers() == Qt::NoModifier) {
                list->showPopup();
                return true;
            }
            return false; // Alt+Down opens the list as usual
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Home:
        case Qt::Key_End:
            return true;
        default:
            // A letter would choose the next entry starting with it.
            return !key->text().isEmpty() && key->text().at(0).isPrint() &&
                   key->key() != Qt::Key_Space;
        }
    }
};

// A list's entries as the session gives them, where it keeps them: a row's text becomes a
// QString only when the combo box asks for it, and its tooltip only when one is shown. A
// file of 100,000 lines then costs neither 100,000 text objects nor a copy of each entry.
class EntryListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // Every entry at once, in one reset of the model.
    void set_entries(const EntryList& entries) {
        beginResetModel();
        entries_ = entries;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(entries_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) {
            return {};
        }
        const auto row = static_cast<std::size_t>(index.row());
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            const std::string_view name = entries_.name(row);
            return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        }
        if (role == Qt::ToolTipRole) {
            return QString::fromStdString(entries_.shown_line(row));
        }
        return {};
    }

private:
    EntryList entries_;
};

// A list whose shown text is `characters` average characters of its font wide, the frame
// and the arrow around it, whatever its entries. Qt's own policies measure an "X" and add
// room for an icon, and make the drop-down view as soon as they are set; here the view is
// only made when the list first opens. The hints are kept until the style or the font
// changes, as Qt keeps its own.
class EntryCombo : public QComboBox {
public:
    using QComboBox::QComboBox;

    // Called once the drop-down has closed.
    std::function<void()> popup_hidden;

    void hidePopup() override {
        QComboBox::hidePopup();
        if (popup_hidden) {
            popup_hidden();
        }
    }

    QSize sizeHint() const override { return kept_hint(hint_); }
    QSize minimumSizeHint() const override { return kept_hint(minimum_hint_); }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
            hint_ = QSize();
            minimum_hint_ = QSize();
        }
        QComboBox::changeEvent(event);
    }

    // QComboBox's own would size the list to its entries once, on its first show (its
    // default policy); the hints above stay as they are.
    void showEvent(QShowEvent* event) override { QWidget::showEvent(event); }

private:
    QSize kept_hint(QSize& hint) const {
        if (!hint.isValid()) {
            const QFontMetrics& metrics = fontMetrics();
            const int width = minimumContentsLength() * metrics.averageCharWidth();
            const int height = std::max(qCeil(QFontMetricsF(metrics).height()), 14) + 2;
            QStyleOptionComboBox option;
            initStyleOption(&option);
            hint =
                style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(width, height), this);
        }
        return hint;
    }

    mutable QSize hint_;
    mutable QSize minimum_hint_;
};

QComboBox* make_list(const char* name, const QString& description, int characters,
                     QWidget* parent) {
    auto* list = new EntryCombo(parent);
    list->setObjectName(QLatin1String(name));
    list->setEditable(false);
    list->installEventFilter(new BrowseGuard(list));
    list->setFocusPolicy(Qt::TabFocus); // a click opens the list, the focus stays put
    list->setAccessibleDescription(description);
    // The list's own model from the start: the drop-down view, made when the list first
    // opens, is then made on it rather than on a default model replaced later.
    list->setModel(new EntryListModel(list));
    list->setMinimumContentsLength(characters);
    // Always `characters` characters wide: where the window is narrower, it scrolls.
    list->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The kept text (see refill_list) looks like any shown entry, not like a hint.
    QPalette shades = list->palette();
    shades.setColor(QPalette::PlaceholderText, shades.color(QPalette::ButtonText));
    list->setPalette(shades);
    return list;
}

// The closed list's tooltip: the line of the entry it shows.
void show_entry_tip(QComboBox& list) {
    list.setToolTip(list.currentData(Qt::ToolTipRole).toString());
}

QLabel* make_label(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace

// A read-only QComboBox shows nothing once its entries are gone. The list keeps the text it
// showed as its placeholder, which an entry-less combo box paints instead, so the shown
// text survives a refresh that finds no entry.
void refill_list(QComboBox& list, const EntryList& entries) {
    const QSignalBlocker quiet(list);
    const QString previous = shown_text(list);
    // All entries in one model reset: adding them one by one costs a model signal, a
    // combo box update and an item object each, which a file of 100,000 lines feels.
    auto* model = dynamic_cast<EntryListModel*>(list.model());
    if (model == nullptr) {
        model = new EntryListModel(&list);
        list.setModel(model);
    }
    model->set_entries(entries);
    if (list.count() > 0) {
        list.setCurrentIndex(0);
        list.setPlaceholderText(QString());
        list.setAccessibleName(QString()); // the entry shown, as for any combo box
    } else {
        list.setPlaceholderText(previous);
        // Screen readers hear what the list shows, also once it has no entry left.
        list.setAccessibleName(previous);
    }
    show_entry_tip(list);
}

QString shown_text(const QComboBox& list) {
    return list.currentIndex() >= 0 ? list.currentText() : list.placeholderText();
}

DefinitionsRow::DefinitionsRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("combobox_frame"));
    function_label = make_label(QStringLiteral("Fonctions"), "function_label", this);
    function_combobox = make_list("function_combobox", QStringLiteral("Fonctions"), 50, this);
    variable_label = make_label(QStringLiteral("Variables"), "variable_label", this);
    variable_combobox = make_list("variable_combobox", QStringLiteral("Variables"), 30, this);
    // No buddy labels: a buddy would become the lists' accessible name, which is the entry
    // they show.

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(0);
    function_label->setContentsMargins(5, 5, 5, 5);
    variable_label->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(function_label);
    layout->addSpacing(5);
    layout->addWidget(function_combobox);
    layout->addSpacing(5);
    layout->addWidget(variable_label);
    layout->addSpacing(5);
    layout->addWidget(variable_combobox);
    layout->addSpacing(5);

    // New entries that came while a list was open wait until it has closed, and until the
    // choice made in it (reported after the close) has gone out.
    for (QComboBox* list : {function_combobox, variable_combobox}) {
        static_cast<EntryCombo*>(list)->popup_hidden = [this] {
            QTimer::singleShot(0, this, [this] {
                if (pending_ && !list_open()) {
                    const auto [functions, variables] = std::move(*pending_);
                    pending_.reset();
                    show_entries(functions, variables);
                }
            });
        };
    }

    // activated fires for every choice of the user, also of the entry already shown, and
    // never for a change made by the program.
    connect(function_combobox, &QComboBox::activated, this, &DefinitionsRow::on_function_select);
    connect(variable_combobox, &QComboBox::activated, this, &DefinitionsRow::on_variable_select);
}

bool DefinitionsRow::list_open() const {
    for (const QComboBox* list : {function_combobox, variable_combobox}) {
        if (list->view() != nullptr && list->view()->isVisible()) {
            return true;
        }
    }
    return false;
}

void DefinitionsRow::show_entries(const EntryList& functions, const EntryList& variables) {
    // The user is choosing in an open list: the entries under the pointer do not move.
    if (list_open()) {
        pending_.emplace(functions, variables);
        return;
    }
    pending_.reset();
    refill_list(*function_combobox, functions);
    refill_list(*variable_combobox, variables);
}

void DefinitionsRow::on_function_select() {
    show_entry_tip(*function_combobox);
    emit entryChosen(function_combobox->currentText());
}

void DefinitionsRow::on_variable_select() {
    show_entry_tip(*variable_combobox);
    emit entryChosen(variable_combobox->currentText());
}

} // namespace norvique
