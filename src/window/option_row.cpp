/*
 * Builds the four option boxes and makes them mirror the session's options. option_box gives each
 * box its name, texts and focus rule, and show_options later sets the states through show_checked,
 * which keeps these updates from looking like user clicks. The keep-above box also depends on the
 * refusal text, which disables it and replaces its description.
 */
#include "option_row.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QSignalBlocker>

namespace norvique {

namespace {

void show_checked(QCheckBox& box, bool on) {
    // Blocks the box's signals until the function returns; without it, setChecked would emit
    // toggled on each change and a listener could take the refresh for a command. The box still
    // repaints.
    const QSignalBlocker quiet(box);
    box.setChecked(on);
}

QCheckBox* option_box(const QString& text, const char* name, const QString& description,
                      QWidget* parent) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(QLatin1String(name));
    box->setAccessibleName(text);
    box->setAccessibleDescription(description);
    box->setToolTip(description);
    box->setFocusPolicy(Qt::TabFocus); // a click leaves the focus where it was
    return box;
}

} // namespace

OptionRow::OptionRow(QWidget* parent)
    : QWidget(parent),
      keep_above_description_(QStringLiteral("Garder la fenêtre au-dessus des autres")) {
    setObjectName(QStringLiteral("radio_frame"));
    two_decimals_radio =
        option_box(QStringLiteral("Deux décimales"), "two_decimals_radio",
                   QStringLiteral("Arrondir le résultat affiché à deux décimales"), this);
    thousand_separator_radio =
        option_box(QStringLiteral("Séparateur de milliers"), "thousand_separator_radio",
                   QStringLiteral("Grouper les chiffres du résultat affiché par milliers"), this);
    // The description is kept in a member because a refusal overwrites the tooltip, and
    // show_options needs the usual text to put it back.
    topmost_checkbutton = option_box(QStringLiteral("Afficher l'appli en premier plan"),
                                     "topmost_checkbutton", keep_above_description_, this);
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

void OptionRow::show_options(const SessionOptions& options, const std::string& keep_above_refusal) {
    show_checked(*two_decimals_radio, options.display.use_two_decimals);
    show_checked(*thousand_separator_radio, options.display.use_thousand_separator);
    show_checked(*topmost_checkbutton, options.stay_on_top);
    show_checked(*log_checkbutton, options.enable_logging);
    const QString description = keep_above_refusal.empty()
                                    ? keep_above_description_
                                    : QString::fromStdString(keep_above_refusal);
    // A refused box keeps the check mark of its option; only its use is blocked, and an empty
    // refusal enables it again.
    topmost_checkbutton->setEnabled(keep_above_refusal.empty());
    // Tooltip and accessible description are set together here and in option_box, so comparing one
    // is enough.
    if (topmost_checkbutton->toolTip() != description) {
        topmost_checkbutton->setToolTip(description);
        topmost_checkbutton->setAccessibleDescription(description);
    }
}

} // namespace norvique
