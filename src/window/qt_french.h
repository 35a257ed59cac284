#pragma once
// Qt's own texts (the field's context menu, the standard dialogs) in French, as every
// other text of the window is, whatever the user's locale.

#include <QCoreApplication>

namespace norvique {

// Installs Qt's French translation (qtbase_fr, from Qt's translations folder) on the
// application. False when it cannot be read: Qt's texts then stay in English.
bool install_qt_french(QCoreApplication& application);

} // namespace norvique
