#pragma once
// The row of the two drop-down lists of the definitions file ("Fonctions", "Variables"),
// their refresh, and the command of the button that edits the file.

#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "editor_process.h"

class QComboBox;
class QLabel;

namespace norvique {

class DefinitionsRow : public QWidget {
    Q_OBJECT

public:
    DefinitionsRow(KeepAboveSwitch keep_above, QWidget* parent = nullptr);

    QLabel* function_label;
    QComboBox* function_combobox;
    QLabel* variable_label;
    QComboBox* variable_combobox;

    // Each list takes the names the file holds now, shows the first, and keeps the text it
    // showed when there is none.
    void update_function_list();
    void update_variable_list();

    // Creates the default file when absent, opens the file in the text editor and waits for
    // it (the window not kept above meanwhile), then refreshes both lists.
    void edit_variables();

signals:
    // The user chose an entry (also the one already shown): its text, to insert.
    void entryChosen(const QString& text);

private:
    void on_function_select();
    void on_variable_select();

    KeepAboveSwitch keep_above_;
};

// Replaces the entries of a read-only list; shows the first, or, with no entries, keeps the
// text shown before. Showing by program is no choice of the user.
void refill_list(QComboBox& list, const std::vector<std::string>& entries);

// The text a list shows, also when it has no entries left.
QString shown_text(const QComboBox& list);

} // namespace norvique
