#include "guarded_application.h"

#include <new>

#include "main_window.h"

namespace norvique {

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        // What the command had done stays done; the window says it stopped and stays up.
        try {
            for (QWidget* window : topLevelWidgets()) {
                if (auto* calculator = qobject_cast<MainWindow*>(window)) {
                    calculator->report_failure(
                        "Mémoire insuffisante : la commande a été interrompue");
                }
            }
        } catch (const std::bad_alloc&) {
            // Not even the message fits: the window keeps what it shows.
        }
        return false;
    }
}

} // namespace norvique
