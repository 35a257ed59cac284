#include "scrolled_contents.h"

#include <QApplication>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWidget>

namespace norvique {

namespace {

constexpr int kMargin = 10;

// Scrolls `area` so that `control` is in view with a margin around it; a control wider or
// higher than the view shows its left or top part (where a field's text begins), not its
// middle.
void show_start_of(QScrollArea& area, QWidget& contents, QWidget& control) {
    area.ensureWidgetVisible(&control, kMargin, kMargin);
    const QRect place(control.mapTo(&contents, QPoint(0, 0)), control.size());
    const QSize view = area.viewport()->size();
    if (place.width() > view.width()) {
        area.horizontalScrollBar()->setValue(place.left() - kMargin);
    }
    if (place.height() > view.height()) {
        area.verticalScrollBar()->setValue(place.top() - kMargin);
    }
}

} // namespace

QWidget* scrolled_contents(QWidget& window) {
    auto* area = new QScrollArea(&window);
    area->setObjectName(QStringLiteral("contents_scroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    // Not a stop of the focus chain: the controls inside are.
    area->setFocusPolicy(Qt::NoFocus);
    auto* contents = new QWidget(area);
    contents->setObjectName(QStringLiteral("contents"));
    area->setWidget(contents);

    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);

    // Whichever way the focus comes to a control (Tab, Ctrl+Tab, a screen reader, a
    // command), the control is scrolled into view.
    QObject::connect(qApp, &QApplication::focusChanged, area,
                     [area, contents](QWidget*, QWidget* now) {
                         if (now != nullptr && contents->isAncestorOf(now)) {
                             show_start_of(*area, *contents, *now);
                         }
                     });
    return contents;
}

} // namespace norvique
