// The window opens at its usual size where the screen has room for it, else at the largest
// size the screen's free area holds, never larger. Also run on a 1600x1000 screen at scale
// factor 2 (its free area is 800x500): there the usual 530 pixels of height do not fit.

#include <QLabel>
#include <QPushButton>
#include <QScreen>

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
    if (room.width() >= 720 && room.height() >= 580) {
        QCOMPARE(size, QSize(680, 530));
        return;
    }
    // Only the direction short of room gives way, and every control keeps its place.
    QVERIFY2(
        size.height() < room.height(),
        qPrintable(
            QStringLiteral("%1 high on a %2 high screen").arg(size.height()).arg(room.height())));
    QCOMPARE(size.width(), 680);
    QVERIFY(size.height() >= w.root().minimumSizeHint().height());
    for (const QWidget* control :
         {static_cast<QWidget*>(w.link()), static_cast<QWidget*>(w.memo(5)),
          static_cast<QWidget*>(w.label())}) {
        const QRect place(control->mapTo(&w.root(), QPoint(0, 0)), control->size());
        QVERIFY2(w.root().rect().contains(place), qPrintable(control->objectName()));
    }
}

NORVIQUE_WINDOW_TEST_MAIN(ScreenFitTest)
#include "screen_fit_test.moc"
