// The program: the calculator's window, until it is closed.

#include <clocale>

#include <QApplication>

#include "main_window.h"

int main(int argc, char* argv[]) {
    // The journal and the memory file use the system's text encoding, read from the locale.
    std::setlocale(LC_ALL, "");
    QApplication application(argc, argv);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("norvique"));
    norvique::MainWindow window;
    window.show();
    return QApplication::exec();
}
