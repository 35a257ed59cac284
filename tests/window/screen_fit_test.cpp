// The window opens at its usual size where the screen has room for it, else at the largest
// size the screen's free area holds, never larger, and then every control can be reached.
// Also run at scale factor 2 on a 1600x1000 screen (its free area is 800x500: the usual 530
// pixels of height do not fit) and on a 1280x720 one (640x360: the contents fit neither way).

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

#include "main_window.h"
#include "start_size.h"
#include "window_harness.h"

using namespace window_test;

class ScreenFitTest : public WindowTestCase {
    Q_OBJECT

private slots:
    void init() { make_workspace(); }
    void cleanup() { drop_workspace(); }

    void start_size_fits_the_room_data();
    void start_size_fits_the_room();
    void window_fits_its_screen();
};

void ScreenFitTest::start_size_fits_the_room_data() {
    QTest::addColumn<QSize>("room");
    QTest::addColumn<QSize>("least");
    QTest::addColumn<QSize>("size");
    const QSize least(667, 452);
    QTest::newRow("room to spare") << QSize(1920, 1050) << least << QSize(680, 530);
    QTest::newRow("exactly the room") << QSize(680, 530) << least << QSize(680, 530);
    QTest::newRow("too low") << QSize(796, 471) << least << QSize(680, 471);
    QTest::newRow("too narrow") << QSize(670, 900) << least << QSize(670, 530);
    QTest::newRow("too small both ways") << QSize(670, 460) << least << QSize(670, 460);
    QTest::newRow("smaller than the contents") << QSize(600, 400) << least << least;
}

void ScreenFitTest::start_size_fits_the_room() {
    QFETCH(QSize, room);
    QFETCH(QSize, least);
    QTEST(norvique::fitted_start_size(QSize(680, 530), room, least), "size");
}

void ScreenFitTest::window_fits_its_screen() {
    Window& w = open();
    const QRect room = w.root().screen()->availableGeometry();
    const QSize size = w.root().size();
    auto* area = w.root().findChild<QScrollArea*>();
    QVERIFY(area != nullptr);
    // 680 wide, or as wide as the rows where the lists' characters take more.
    const int wanted_width = std::max(680, area->widget()->sizeHint().width());
    if (room.width() >= wanted_width + 40 && room.height() >= 580) {
        QCOMPARE(size, QSize(wanted_width, 530));
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        QVERIFY(!area->verticalScrollBar()->isVisible());
        return;
    }
    // Only a direction short of room gives way.
    QVERIFY2(size.width() <= room.width() && size.height() < room.height(),
             qPrintable(QStringLiteral("%1x%2 on a %3x%4 screen")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(room.width())
                            .arg(room.height())));
    QVERIFY(size.width() <= wanted_width);

    // Every control can be reached: given the focus, as Tab gives it, it comes into view
    // (whole, where it is no larger than the view); every other part of the window (labels)
    // can be scrolled to. With a result and five slots held, every button is enabled.
    files->write(QStringLiteral("MEMOIRE.TXT"), "1\n2\n3\n4\n5\n");
    window.reset();
    Window& full = open();
    full.evaluate(QStringLiteral("6*7"));
    area = full.root().findChild<QScrollArea*>();
    full.root().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&full.root()));
    const QRect seen = area->viewport()->rect();
    const QList<QWidget*> parts = area->widget()->findChildren<QWidget*>();
    int controls = 0;
    for (QWidget* part : parts) {
        // The window's own parts, not the inner pieces of Qt's widgets (a field's viewport).
        if (!part->isVisibleTo(&full.root()) || part->isWindow() || !part->isEnabled() ||
            part->objectName().isEmpty() || part->objectName().startsWith(QLatin1String("qt_"))) {
            continue;
        }
        const bool control = (part->focusPolicy() & Qt::TabFocus) != 0;
        if (control) {
            ++controls;
            part->setFocus(Qt::TabFocusReason);
            QCOMPARE(QApplication::focusWidget(), part);
        } else {
            area->ensureWidgetVisible(part, 0, 0);
        }
        const QRect place(part->mapTo(area->viewport(), QPoint(0, 0)), part->size());
        const bool fits = part->width() <= seen.width() && part->height() <= seen.height();
        // A control larger than the view shows where it starts, a larger frame some of itself.
        const bool in_view = fits      ? seen.contains(place)
                             : control ? seen.contains(place.topLeft())
                                       : seen.intersects(place);
        QVERIFY2(in_view, qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 out of a %6x%7 view")
                                         .arg(part->objectName())
                                         .arg(place.x())
                                         .arg(place.y())
                                         .arg(place.width())
                                         .arg(place.height())
                                         .arg(seen.width())
                                         .arg(seen.height())));
    }
    QVERIFY(controls >= 25);
}

NORVIQUE_WINDOW_TEST_MAIN(ScreenFitTest)
#include "screen_fit_test.moc"
