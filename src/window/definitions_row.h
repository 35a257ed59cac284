#pragma once
// The row of the two drop-down lists of the definitions file ("Fonctions", "Variables"):
// it shows the entries it is given and reports each choice of the user.

#include <string>
#include <vector>

#include <QString>
#include <QWidget>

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
    // is none. Each entry's tooltip is its definition line.
    void show_entries(const std::vector<std::string>& functions,
                      const std::vector<std::string>& variables,
                      const std::vector<std::string>& function_lines = {},
                      const std::vector<std::string>& variable_lines = {});

signals:
    // The user chose an entry (also the one already shown): its text, to insert.
    void entryChosen(const QString& text);

private:
    void on_function_select();
    void on_variable_select();
};

// Replaces the entries of a read-only list; shows the first, or, with no entries, keeps the
// text shown before. Showing by program is no choice of the user. tips[i], where there is
// one, is the tooltip of entry i, and the list's own while it shows that entry.
void refill_list(QComboBox& list, const std::vector<std::string>& entries,
                 const std::vector<std::string>& tips = {});

// The text a list shows, also when it has no entries left.
QString shown_text(const QComboBox& list);

} // namespace norvique
