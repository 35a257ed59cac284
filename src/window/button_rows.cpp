/*
 * Builds the two rows of buttons, with their captions, object names and descriptions. Each
 * constructor first fills its public button pointers, then asks one shared helper for a horizontal
 * layout and adds the buttons to it, so both rows get the same spacing. No click is connected
 * here.
 */
#include "button_rows.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "push_button.h"

namespace norvique {

namespace {

// Constructing the layout with the row as its parent also installs it on the row, which then owns
// it: callers only add widgets.
QHBoxLayout* row_layout(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    // The row's own space plus the buttons' own space above and below, and each button
    // kButtonSpacing away from its neighbours' space.
    layout->setContentsMargins(kButtonSpacing, 2 * kButtonSpacing, kButtonSpacing,
                               2 * kButtonSpacing);
    // With kButtonSpacing at 5, neighbours stand 10 pixels apart, 5 for each button's side of the
    // gap.
    layout->setSpacing(2 * kButtonSpacing);
    return layout;
}

} // namespace

// The button pointers have no initialiser in the class, so all four must be set before the loop
// below reads them.
FormulaButtonRow::FormulaButtonRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("buttons_frame"));
    eval_button = make_button(QStringLiteral("Evaluer"), "eval_button", this, QString(),
                              QStringLiteral("Calculer la formule et afficher le résultat"));
    reuse_button =
        make_button(QStringLiteral("Réutiliser le résultat()"), "reuse_button", this, QString(),
                    QStringLiteral("Mettre la formule entre parenthèses pour la prolonger"));
    insert_result_button =
        make_button(QStringLiteral("Insérer le dernier résultat"), "insert_result_button", this,
                    QString(), QStringLiteral("Insérer le dernier résultat dans la formule"));
    raz_button = make_button(QStringLiteral("RAZ formule"), "raz_button", this, QString(),
                             QStringLiteral("Effacer la formule"));
    QHBoxLayout* layout = row_layout(this);
    // The order of this list is the order in the row; a new button must be added here too, or the
    // layout will not place it.
    for (QPushButton* button : {eval_button, reuse_button, insert_result_button, raz_button}) {
        layout->addWidget(button);
    }
}

ResultButtonRow::ResultButtonRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("buttons_frame2"));
    copy_button = make_button(QStringLiteral("Copier le résultat"), "copy_button", this, QString(),
                              QStringLiteral("Copier le résultat affiché dans le presse-papiers"));
    clear_log_button =
        make_button(QStringLiteral("Effacer le journal"), "clear_log_button", this, QString(),
                    QStringLiteral("Vider le fichier JOURNALISATION.TXT"));
    view_log_button =
        make_button(QStringLiteral("Afficher le journal"), "view_log_button", this, QString(),
                    QStringLiteral("Ouvrir JOURNALISATION.TXT dans l'éditeur de texte"));
    QHBoxLayout* layout = row_layout(this);
    for (QPushButton* button : {copy_button, clear_log_button, view_log_button}) {
        layout->addWidget(button);
    }
}

} // namespace norvique
