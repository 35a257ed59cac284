// The program: the calculator's window, until it is closed.

#include <clocale>

#include "guarded_application.h"
#include "main_window.h"
#include "qt_french.h"

int main(int argc, char* argv[]) {
    // The journal and the memory file use the system's text encoding, read from the locale.
    std::setlocale(LC_ALL, "");
    norvique::GuardedApplication application(argc, argv);
    // Without the file Qt's few texts stay English; the calculator works all the same.
    (void)norvique::install_qt_french(application);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("norvique"));
    norvique::MainWindow window;
    window.show();
    return norvique::GuardedApplication::exec();
}
