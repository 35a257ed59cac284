#pragma once
// The row of the two drop-down lists of the definitions file ("Fonctions", "Variables"):
// it shows the entries it is given and reports each choice of the user.

#include <optional>
#include <utility>

#include <QString>
#include <QWidget>

#include "entry_list.h"

class QComboBox;
class QLabel;

namespace norvique {

class DefinitionsRow : public QWidget {
    Q_OBJECT

public:
    explicit DefinitionsRow(QWidget* parent = nullptr);

    QLabel* function_label;
    QComboBox* function_combobox;
    QLabel* variable_label;
    QComboBox* variable_combobox;

    // Each list takes its entries, shows the first, and keeps the text it showed when there
    // is none. Each entry's tooltip is its definition line. While either list is open, the
    // entries wait until it has closed.
    void show_entries(const EntryList& functions, const EntryList& variables);

signals:
    // The user chose an entry (also the one already shown): its text, to insert.
    void entryChosen(const QString& text);

private:
    void on_function_select();
    void on_variable_select();
    bool list_open() const;

    std::optional<std::pair<EntryList, EntryList>> pending_;
};

// Replaces the entries of a read-only list; shows the first, or, with no entries, keeps the
// text shown before. Showing by program is no choice of the user. An entry's line is its
// tooltip, and the list's own while it shows that entry.
void refill_list(QComboBox& list, const EntryList& entries);

// The text a list shows, also when it has no entries left.
QString shown_text(const QComboBox& list);

} // namespace norvique
