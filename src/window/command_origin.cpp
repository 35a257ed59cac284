#include "command_origin.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

namespace norvique {

namespace {

// Sees every event before its receiver does. A mouse button event is being delivered from
// the moment it is seen until the event loop takes up the next event, when a call posted
// behind it clears the mark.
class OriginWatch : public QObject {
public:
    bool pointer = false;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            if (!pointer) {
                pointer = true;
                QMetaObject::invokeMethod(
                    this, [this] { pointer = false; }, Qt::QueuedConnection);
            }
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            pointer = false;
            break;
        default:
            break;
        }
        return QObject::eventFilter(receiver, event);
    }
};

OriginWatch* watch() {
    // Owned by the application: gone with it, and made again for a new one.
    static QPointer<OriginWatch> instance;
    if (instance == nullptr) {
        instance = new OriginWatch;
        instance->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(instance);
    }
    return instance;
}

} // namespace

void watch_command_origin() {
    (void)watch();
}

CommandOrigin command_origin() {
    return watch()->pointer ? CommandOrigin::pointer : CommandOrigin::keyboard;
}

} // namespace norvique
