#include "journal_buttons.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "journal.h"
#include "push_button.h"

namespace norvique {

JournalButtons::JournalButtons(KeepAboveSwitch keep_above, int spacing, QWidget* parent)
    : QWidget(parent), keep_above_(std::move(keep_above)) {
    clear_log_button =
        make_button(QStringLiteral("Effacer le journal"), "clear_log_button", this, QString(),
                    QStringLiteral("Vider le fichier JOURNALISATION.TXT"));
    view_log_button =
        make_button(QStringLiteral("Afficher le journal"), "view_log_button", this, QString(),
                    QStringLiteral("Ouvrir JOURNALISATION.TXT dans l'éditeur de texte"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(spacing, 0, spacing, 0);
    layout->setSpacing(2 * spacing);
    layout->addWidget(clear_log_button);
    layout->addWidget(view_log_button);
    connect(clear_log_button, &QPushButton::clicked, this, &JournalButtons::clear_log);
    connect(view_log_button, &QPushButton::clicked, this, &JournalButtons::view_log);
}

void JournalButtons::clear_log() {
    (void)clear_log_file();
}

void JournalButtons::view_log() {
    keep_above_.take_off();
    // The journal is not created beforehand: the editor decides what an absent file means.
    run_editor_and_wait(std::string(kJournalFileName));
    keep_above_.apply_option();
}

} // namespace norvique
