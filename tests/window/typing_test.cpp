// The formula field as people type into it: a click on a control leaves the keyboard in the
// field, undo and redo work on the text alone, a list inserts only on a choice, and the
// Menu key is a key like any other.

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "main_window.h"
#include "window_harness.h"

using namespace window_test;

class TypingTest : public WindowTestCase {
    Q_OBJECT

private slots:
    void init() { make_workspace(); }
    void cleanup() { drop_workspace(); }

    void a_click_leaves_the_keyboard_in_the_field_data();
    void a_click_leaves_the_keyboard_in_the_field();
    void every_control_is_reached_by_tab_not_by_a_click();
    void undo_and_redo_work_on_the_text_alone_data();
    void undo_and_redo_work_on_the_text_alone();
    void browsing_a_closed_list_inserts_nothing_data();
    void browsing_a_closed_list_inserts_nothing();
    void the_menu_key_empties_the_result_like_any_key();
    void an_emptied_list_keeps_its_accessible_name();
};

void TypingTest::a_click_leaves_the_keyboard_in_the_field_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("field");
    // Typing after the click goes on where the command left the cursor.
    QTest::newRow("Evaluer") << "eval_button"
                             << "*4"
                             << "2+3*4";
    QTest::newRow("Insérer") << "insert_result_button"
                             << " "
                             << "2+35 ";
    QTest::newRow("Réutiliser") << "reuse_button"
                                << "*2"
                                << "(2+3)*2";
    QTest::newRow("RAZ formule") << "raz_button"
                                 << "7"
                                 << "7";
    QTest::newRow("RM1") << "recall_button_1"
                         << " "
                         << "2+35 ";
}

void TypingTest::a_click_leaves_the_keyboard_in_the_field() {
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(QString, field);
    Window& w = open();
    w.type(QStringLiteral("2+3"));
    w.click("eval_button");
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 5.0"));
    w.click("memo_button_1");
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.field()));
    w.click(button.toLatin1().constData());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.field()));
    // Keys go to whatever has the focus, as the keyboard sends them.
    for (const QChar c : typed) {
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    QCOMPARE(w.field_text(), field);
}

void TypingTest::every_control_is_reached_by_tab_not_by_a_click() {
    Window& w = open();
    const QList<QWidget*> controls = w.root().findChildren<QWidget*>();
    int counted = 0;
    for (QWidget* control : controls) {
        if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)) {
            QVERIFY2(control->focusPolicy() == Qt::TabFocus, qPrintable(control->objectName()));
            ++counted;
        }
    }
    QVERIFY(counted > 20);
    // Ctrl+Tab leaves the field for the next control, Tab by Tab to the last one.
    w.field()->setFocus();
    QTest::keyClick(w.field(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.box("two_decimals_radio")));
    for (int i = 0; i < 30 && QApplication::focusWidget() != w.button("raz_memory_button"); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.button("raz_memory_button")));
}

void TypingTest::undo_and_redo_work_on_the_text_alone_data() {
    QTest::addColumn<QString>("before");   // set without a key press, then evaluated
    QTest::addColumn<QString>("typed");    // typed after the evaluation; "^V" pastes "12"
    QTest::addColumn<QString>("undone");   // the field after Ctrl+Z
    QTest::addColumn<QList<int>>("marks"); // marks after Ctrl+Z and again after Ctrl+Y
    QTest::newRow("typing") << ""
                            << "abc"
                            << "" << QList<int>{};
    QTest::newRow("paste") << "1+"
                           << "^V"
                           << "1+" << QList<int>{};
    QTest::newRow("after a parenthesis error") << "(1+2"
                                               << "+3"
                                               << "(1+2" << QList<int>{0};
    QTest::newRow("after a division by zero") << "1/0"
                                              << "+1"
                                              << "1/0" << QList<int>{2};
}

void TypingTest::undo_and_redo_work_on_the_text_alone() {
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, undone);
    QFETCH(QList<int>, marks);
    Window& w = open();
    QGuiApplication::clipboard()->setText(QStringLiteral("12"));
    w.set_formula(before);
    w.click("eval_button");
    if (typed == QStringLiteral("^V")) {
        QTest::keyClick(w.field(), Qt::Key_V, Qt::ControlModifier);
        typed = QStringLiteral("12");
    } else {
        w.type(typed);
    }
    const QString done = before + typed;
    QCOMPARE(w.field_text(), done);
    QTest::keyClick(w.field(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.field_text(), undone);
    QCOMPARE(w.cursor_position(), static_cast<int>(undone.size()));
    QCOMPARE(w.marks(), marks);
    QTest::keyClick(w.field(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.field_text(), done);
    QCOMPARE(w.marks(), marks);
}

void TypingTest::browsing_a_closed_list_inserts_nothing_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("Up") << int(Qt::Key_Up) << QString();
    QTest::newRow("Down") << int(Qt::Key_Down) << QString();
    QTest::newRow("a letter") << int(Qt::Key_F) << QStringLiteral("f");
    QTest::newRow("End") << int(Qt::Key_End) << QString();
}

void TypingTest::browsing_a_closed_list_inserts_nothing() {
    QFETCH(int, key);
    QFETCH(QString, text);
    files->write(QStringLiteral("VARIABLES.TXT"), "F[x]=x*2\nG[y]=y+1\nH[z]=z-1\nA=1\nB=2\n");
    Window& w = open();
    w.choose("function_combobox", 1);
    QCOMPARE(w.field_text(), QStringLiteral("G[y]"));
    QComboBox* list = w.list("function_combobox");
    list->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(list, &press);
    QCOMPARE(w.field_text(), QStringLiteral("G[y]"));
    QCOMPARE(list->currentText(), QStringLiteral("G[y]"));
    // Up and Down open the list; only a choice in it inserts.
    if (list->view()->isVisible()) {
        QTest::keyClick(list->view(), Qt::Key_Return);
        QTRY_VERIFY(!list->view()->isVisible());
        QCOMPARE(w.field_text(), QStringLiteral("G[y]G[y]"));
    }
}

void TypingTest::the_menu_key_empties_the_result_like_any_key() {
    Window& w = open();
    w.evaluate(QStringLiteral("2+3"));
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 5.0"));
    QVERIFY(w.enabled("copy_button"));
    // The menu opens; close it once it is up.
    QTimer::singleShot(0, [] {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            menu->close();
        }
    });
    QWidget* viewport = w.field()->viewport();
    QContextMenuEvent menu_key(QContextMenuEvent::Keyboard, QPoint(5, 5),
                               viewport->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(viewport, &menu_key);
    QCOMPARE(w.label_text(), QString());
    QVERIFY(!w.enabled("copy_button"));
    QCOMPARE(w.stores(), Window::Stores::disabled);
    QCOMPARE(w.field_text(), QStringLiteral("2+3"));
}

void TypingTest::an_emptied_list_keeps_its_accessible_name() {
    files->write(QStringLiteral("VARIABLES.TXT"), "F[x]=x*2\nA=1\n");
    Window& w = open();
    files->editor_writes("' plus rien\n");
    w.click("edit_button");
    QCOMPARE(w.entries("variable_combobox"), QStringList());
    for (const auto& [name, shown] :
         {std::pair{"function_combobox", "F[x]"}, {"variable_combobox", "A"}}) {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.list(name));
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), QString::fromLatin1(shown));
    }
}

NORVIQUE_WINDOW_TEST_MAIN(TypingTest)
#include "typing_test.moc"
