#include "keep_above.h"

#include <QWidget>
#include <QWindow>

namespace norvique {

void set_keep_above(QWidget& window, bool on) {
    // QWidget::setWindowFlag would destroy and recreate the native window (it flickers,
    // moves and changes id); the QWindow flag is passed on to the window manager as is.
    window.winId();
    Qt::WindowFlags flags = window.windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, on);
    window.overrideWindowFlags(flags);
    if (QWindow* handle = window.windowHandle()) {
        handle->setFlag(Qt::WindowStaysOnTopHint, on);
    }
}

bool has_keep_above(const QWidget& window) {
    if (const QWindow* handle = window.windowHandle()) {
        return handle->flags().testFlag(Qt::WindowStaysOnTopHint);
    }
    return window.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace norvique
