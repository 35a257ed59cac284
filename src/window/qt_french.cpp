#include "qt_french.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace norvique {

bool install_qt_french(QCoreApplication& application) {
    // The translator must outlive every text it translates: it belongs to the application.
    auto* french = new QTranslator(&application);
    if (!french->load(QStringLiteral("qtbase_fr"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete french;
        return false;
    }
    return QCoreApplication::installTranslator(french);
}

} // namespace norvique
