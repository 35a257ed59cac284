#include "command_origin.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>

#include <optional>

namespace norvique {

namespace {

// Sees every event before its receiver does. An input event is being delivered from the
// moment it is seen until the event loop takes up the next event, when a call posted
// behind it clears the mark.
class OriginWatch : public QObject {
public:
    // The input event being delivered, if any.
    std::optional<CommandOrigin> delivering;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            mark(CommandOrigin::pointer);
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            mark(CommandOrigin::keyboard);
            break;
        default:
            break;
        }
        return QObject::eventFilter(receiver, event);
    }

private:
    void mark(CommandOrigin origin) {
        if (!delivering) {
            QMetaObject::invokeMethod(
                this, [this] { delivering.reset(); }, Qt::QueuedConnection);
        }
        delivering = origin;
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
    return watch()->delivering.value_or(CommandOrigin::accessibility);
}

} // namespace norvique
