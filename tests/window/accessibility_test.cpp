// What screen readers are told: the roles of the window, the result label and the link, and
// the link used from the keyboard. The announcement of each outcome is checked where a screen
// reader listens (the end-to-end journeys): Qt passes accessibility events on only while a
// platform bridge is active, which the offscreen platform never is.

#include <QAccessible>
#include <QDesktopServices>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include "main_window.h"
#include "window_harness.h"

using namespace window_test;

namespace {

class UrlRecorder : public QObject {
    Q_OBJECT

public:
    UrlRecorder() { QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "open"); }
    ~UrlRecorder() override { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); }

    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};

const QUrl kInformationPage(QStringLiteral("https://" NORVIQUE_TEST_INFO_HOST "/?page_id=12574"));

QAccessibleInterface* accessible(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

QWidget* press_tab_until(QWidget* target) {
    for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return QApplication::focusWidget();
}

} // namespace

class AccessibilityTest : public WindowTestCase {
    Q_OBJECT

private slots:
    void init() { make_workspace(); }
    void cleanup() { drop_workspace(); }

    // First: interfaces are chosen once per process, so only the first window shows whether
    // they were chosen before the widgets announced their first change.
    void the_first_window_is_a_frame_with_a_notification_and_a_link();
    void tab_after_the_last_memory_button_reaches_the_link();
    void keys_on_the_link_data();
    void keys_on_the_link();
    void a_click_on_the_link_leaves_the_keyboard_in_the_field();
};

void AccessibilityTest::the_first_window_is_a_frame_with_a_notification_and_a_link() {
    Window& w = open();
    QAccessibleInterface* window = accessible(&w.root());
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), w.root().windowTitle());

    QAccessibleInterface* label = accessible(w.label());
    QCOMPARE(label->role(), QAccessible::Notification);
    w.evaluate(QStringLiteral("2+3"));
    QCOMPARE(label->text(QAccessible::Name), w.label_text());
    QVERIFY(!w.label_text().isEmpty());

    QAccessibleInterface* link = accessible(w.link());
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->text(QAccessible::Name), w.link()->text());
    QVERIFY(link->state().focusable);
    QVERIFY(link->actionInterface() != nullptr);
    QCOMPARE(link->actionInterface()->actionNames(),
             QStringList{QAccessibleActionInterface::pressAction()});
}

void AccessibilityTest::tab_after_the_last_memory_button_reaches_the_link() {
    Window& w = open();
    w.button("raz_memory_button")->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.button("raz_memory_button"), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.link()));
    // And from the field, Tab by Tab, without being skipped.
    w.field()->setFocus();
    QTest::keyClick(w.field(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(press_tab_until(w.link()), static_cast<QWidget*>(w.link()));
}

void AccessibilityTest::keys_on_the_link_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << true;
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier) << true;
    QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier) << false;
    QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
}

void AccessibilityTest::keys_on_the_link() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, opens);
    UrlRecorder browser;
    Window& w = open();
    w.evaluate(QStringLiteral("2+3"));
    const QString shown = w.label_text();
    w.link()->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.link()));
    QTest::keyClick(w.link(), static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(browser.opened, opens ? QList<QUrl>{kInformationPage} : QList<QUrl>{});
    // Nothing else changes.
    QCOMPARE(w.field_text(), QStringLiteral("2+3"));
    QCOMPARE(w.label_text(), shown);
}

void AccessibilityTest::a_click_on_the_link_leaves_the_keyboard_in_the_field() {
    UrlRecorder browser;
    Window& w = open();
    w.type(QStringLiteral("7"));
    QTest::mouseClick(w.link(), Qt::LeftButton);
    QCOMPARE(browser.opened, QList<QUrl>{kInformationPage});
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.field()));
}

NORVIQUE_WINDOW_TEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
