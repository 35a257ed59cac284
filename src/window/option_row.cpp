#include "option_row.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace norvique {

namespace {

QCheckBox* option_box(const QString& text, const char* name, const QString& description,
                      QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(text);
    box->setAccessibleDescription(description);
    box->setToolTip(description);
    box->setChecked(true);
    box->setFocusPolicy(Qt::TabFocus); // a click leaves the focus where it was
    return box;
}

} // namespace

OptionRow::OptionRow(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("radio_frame"));
    two_decimals_radio =
        option_box(QStringLiteral("Deux décimales"), "two_decimals_radio",
                   QStringLiteral("Arrondir le résultat affiché à deux décimales"), this);
    thousand_separator_radio =
        option_box(QStringLiteral("Séparateur de milliers"), "thousand_separator_radio",
                   QStringLiteral("Grouper les chiffres du résultat affiché par milliers"), this);
    topmost_checkbutton =
        option_box(QStringLiteral("Afficher l'appli en premier plan"), "topmost_checkbutton",
                   QStringLiteral("Garder la fenêtre au-dessus des autres"), this);
    log_checkbutton = option_box(QStringLiteral("Journalisation des calculs"), "log_checkbutton",
                                 QStringLiteral("Ajouter chaque résultat au journal"), this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QCheckBox* box :
         {two_decimals_radio, thousand_separator_radio, topmost_checkbutton, log_checkbutton}) {
        layout->addWidget(box);
    }
}

void OptionRow::refuse_keep_above(const QString& why) {
    topmost_checkbutton->setChecked(false);
    topmost_checkbutton->setEnabled(false);
    topmost_checkbutton->setToolTip(why);
    topmost_checkbutton->setAccessibleDescription(why);
}

} // namespace norvique
