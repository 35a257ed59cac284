#pragma once
// "Effacer le journal" and "Afficher le journal", and their commands.

#include <QWidget>

#include "editor_process.h"

class QPushButton;

namespace norvique {

class JournalButtons : public QWidget {
    Q_OBJECT

public:
    // `spacing`: the free space around each button, in pixels.
    JournalButtons(KeepAboveSwitch keep_above, int spacing, QWidget* parent = nullptr);

    QPushButton* clear_log_button;
    QPushButton* view_log_button;

    // Empties the journal; nothing is shown, also when it fails.
    void clear_log();
    // Opens the journal in the text editor and waits for it, the window not kept above.
    void view_log();

private:
    KeepAboveSwitch keep_above_;
};

} // namespace norvique
