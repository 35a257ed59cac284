// The program: the calculator's window, until it is closed.

#include <clocale>
#include <new>

#include <QApplication>
#include <QMessageBox>

#include "main_window.h"
#include "qt_french.h"

namespace {

// Every event passes here: a command that runs out of memory ends with a message, and the
// window stays up instead of the program aborting.
class GuardedApplication final : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::bad_alloc&) {
            QMessageBox::warning(activeWindow(), QStringLiteral("Norvique"),
                                 QStringLiteral("Mémoire insuffisante : la commande a été "
                                                "interrompue."));
            return false;
        }
    }
};

} // namespace

int main(int argc, char* argv[]) {
    // The journal and the memory file use the system's text encoding, read from the locale.
    std::setlocale(LC_ALL, "");
    GuardedApplication application(argc, argv);
    // Without the file Qt's few texts stay English; the calculator works all the same.
    (void)norvique::install_qt_french(application);
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("norvique"));
    norvique::MainWindow window;
    window.show();
    return QApplication::exec();
}
