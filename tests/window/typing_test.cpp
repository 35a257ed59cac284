// The formula field as people type into it: a click on a control leaves the keyboard in the
// field, a button pressed from the keyboard keeps it, Ctrl+Tab leaves any control, undo
// and redo work on the text alone, a list inserts only on a choice, and the Menu key is a
// key like any other.

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include "main_window.h"
#include "window_harness.h"

using namespace window_test;

// Drives the formula field with simulated clicks, keys, pastes and accessibility presses, then
// checks the text, the focus, the result label and the undo history. Functions ending in _data
// fill the table whose rows their namesakes read through QFETCH. Several tests send keys to
// QApplication::focusWidget() instead of a named control: if the focus has gone astray, the text
// lands elsewhere and the comparison fails. Tests that insert a result or recall a slot first
// evaluate a formula and store it, because those buttons are disabled until there is something to
// insert.
class TypingTest : public WindowTestCase {
    Q_OBJECT

private slots:
    void init() { make_workspace(); }
    void cleanup() { drop_workspace(); }

    void a_click_leaves_the_keyboard_in_the_field_data();
    void a_click_leaves_the_keyboard_in_the_field();
    void a_button_pressed_without_the_pointer_keeps_the_focus_data();
    void a_button_pressed_without_the_pointer_keeps_the_focus();
    void keys_alone_evaluate_copy_store_and_recall();
    void every_control_is_reached_by_tab_not_by_a_click();
    void ctrl_tab_leaves_every_kind_of_control_data();
    void ctrl_tab_leaves_every_kind_of_control();
    void undo_and_redo_work_on_the_text_alone_data();
    void undo_and_redo_work_on_the_text_alone();
    void an_evaluation_ends_the_undo_step_data();
    void an_evaluation_ends_the_undo_step();
    void an_insertion_by_a_command_is_an_undo_step_of_its_own_data();
    void an_insertion_by_a_command_is_an_undo_step_of_its_own();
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
    // The result goes in as 5, not as the 5.0 of the label, and with no operator before it: 2+3
    // becomes 2+35.
    QTest::newRow("Insérer") << "insert_result_button"
                             << " "
                             << "2+35 ";
    // The formula is wrapped in parentheses and the cursor left behind them, so *2 applies to the
    // whole sum.
    QTest::newRow("Réutiliser") << "reuse_button"
                                << "*2"
                                << "(2+3)*2";
    QTest::newRow("RAZ formule") << "raz_button"
                                 << "7"
                                 << "7";
    // Slot 1 holds the 5 stored beforehand, hence the same text as for "Insérer".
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
    // Needed by the other rows too: without a result, the insert and store buttons are disabled.
    w.click("eval_button");
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 5.0"));
    // Fills slot 1, as the recall button of an empty slot is disabled and a click on it would do
    // nothing.
    w.click("memo_button_1");
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.field()));
    // The array made by toLatin1() lives until the end of this statement, so the pointer is good
    // for the call but must not be kept in a variable.
    w.click(button.toLatin1().constData());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.field()));
    // Keys go to whatever has the focus, as the keyboard sends them.
    for (const QChar c : typed) {
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    QCOMPARE(w.field_text(), field);
}

namespace {

// Presses the focused control as a keyboard user does.
void press_focused(Qt::Key key) {
    QWidget* focused = QApplication::focusWidget();
    // A failed QVERIFY returns from this helper alone: the test is marked as failed, but its
    // caller goes on.
    QVERIFY(focused != nullptr);
    QTest::keyClick(focused, key);
}

// Tab until `target` has the focus; false when it never gets it.
bool tab_to(QWidget* target) {
    // The limit of 40 ends the loop for a control that Tab does not reach. A target that already
    // has the focus gets no key.
    for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    return QApplication::focusWidget() == target;
}

// What the accessibility layer does for a screen reader's "Press".
void press_by_accessibility(QPushButton* button) {
    // Qt keeps the interface and deletes it along with the widget, so it must not be deleted here.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    QVERIFY(accessible != nullptr && accessible->actionInterface() != nullptr);
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

} // namespace

void TypingTest::a_button_pressed_without_the_pointer_keeps_the_focus_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("how");   // "Space", "Return" or "accessibility"
    QTest::addColumn<QString>("field"); // after the command
    QTest::addColumn<QString>("label");
    const QString five = QStringLiteral("Résultat : 5.0");
    // Three ways and five buttons make fifteen rows; addRow() builds each name in the manner of
    // printf, so a failure names both.
    for (const char* how : {"Space", "Return", "accessibility"}) {
        const QString way = QLatin1String(how);
        QTest::addRow("Evaluer, %s", how) << "eval_button" << way << "2+3" << five;
        // The label has been emptied by then, yet 5 is still inserted: the last result outlives
        // its display.
        QTest::addRow("Insérer, %s", how) << "insert_result_button" << way << "2+35"
                                          << "";
        QTest::addRow("Réutiliser, %s", how) << "reuse_button" << way << "(2+3)"
                                             << "";
        QTest::addRow("RAZ formule, %s", how) << "raz_button" << way << ""
                                              << "";
        QTest::addRow("RM1, %s", how) << "recall_button_1" << way << "2+35"
                                      << "";
    }
}

void TypingTest::a_button_pressed_without_the_pointer_keeps_the_focus() {
    QFETCH(QString, button);
    QFETCH(QString, how);
    QFETCH(QString, field);
    QFETCH(QString, label);
    Window& w = open();
    w.type(QStringLiteral("2+3"));
    w.click("eval_button");
    w.click("memo_button_1");
    w.press_key(Qt::Key_Shift); // the label is empty again: only "Evaluer" shows a result
    QCOMPARE(w.label_text(), QString());
    QPushButton* pressed = w.button(button.toLatin1().constData());
    // The accessibility layer presses a button wherever the focus is: here, on another one.
    QWidget* focused = how == QLatin1String("accessibility")
                           ? static_cast<QWidget*>(w.button("view_log_button"))
                           : static_cast<QWidget*>(pressed);
    focused->setFocus();
    // setFocus() ignores the focus policy but does nothing on a disabled widget; this check stops
    // the row before a key goes to the wrong place.
    QCOMPARE(QApplication::focusWidget(), focused);
    if (how == QLatin1String("accessibility")) {
        press_by_accessibility(pressed);
        // The press is animated: the command runs once the button is up again.
        QVERIFY(pressed->isDown());
        QTRY_VERIFY(!pressed->isDown());
    } else {
        press_focused(how == QLatin1String("Space") ? Qt::Key_Space : Qt::Key_Return);
    }
    QCOMPARE(w.field_text(), field);
    QCOMPARE(w.label_text(), label);
    // The focus has not moved to the field: it is still on the pressed button for the keys, and on
    // view_log_button for the accessibility press.
    QCOMPARE(QApplication::focusWidget(), focused);
}

// Type, leave the field with Ctrl+Tab, Tab to each button and press Space: the result stays
// shown until it is copied and stored, and the recall lands in the field.
void TypingTest::keys_alone_evaluate_copy_store_and_recall() {
    // A known text in the clipboard, so that the comparison further down can be met only by the
    // copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("avant"));
    Window& w = open();
    w.field()->setFocus();
    // The comma is the decimal mark: 1250.40 times 1.2 is 1500.48.
    w.type(QStringLiteral("1250,40*1,2"));
    QTest::keyClick(w.field(), Qt::Key_Tab, Qt::ControlModifier);
    QVERIFY(tab_to(w.button("eval_button")));
    press_focused(Qt::Key_Space);
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 1 500.48"));
    QVERIFY(tab_to(w.button("copy_button")));
    press_focused(Qt::Key_Space);
    // One result has three forms: "1 500.48" in the label, "1500,48" in the clipboard and
    // "1500.48" in the memory slot.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("1500,48"));
    QVERIFY(tab_to(w.memo(2)));
    // A key pressed in the field empties the result; these Tabs and Spaces went to other controls
    // and must leave it there.
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 1 500.48"));
    press_focused(Qt::Key_Space);
    QCOMPARE(w.slot_label(2)->text(), QStringLiteral("1500.48"));
    QVERIFY(tab_to(w.recall(2)));
    press_focused(Qt::Key_Space);
    // The recall inserts at the field's own cursor, which stayed behind the typed formula while
    // the focus was away.
    QCOMPARE(w.field_text(), QStringLiteral("1250,40*1,21500.48"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.recall(2)));
}

void TypingTest::every_control_is_reached_by_tab_not_by_a_click() {
    Window& w = open();
    const QList<QWidget*> controls = w.root().findChildren<QWidget*>();
    int counted = 0;
    for (QWidget* control : controls) {
        if (qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)) {
            // TabFocus without click focus is what leaves the keyboard in the field. Qt's usual
            // policies for buttons and lists accept clicks too, so a newly added control fails
            // here until its policy is set.
            QVERIFY2(control->focusPolicy() == Qt::TabFocus, qPrintable(control->objectName()));
            ++counted;
        }
    }
    // Without this, a search that found no control would pass with nothing checked.
    QVERIFY(counted > 20);
    // Ctrl+Tab leaves the field for the next control, Tab by Tab to the last one.
    w.field()->setFocus();
    QTest::keyClick(w.field(), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.box("two_decimals_radio")));
    // The limit keeps a broken Tab order from looping for ever; the comparison after the loop then
    // fails.
    for (int i = 0; i < 30 && QApplication::focusWidget() != w.button("raz_memory_button"); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.button("raz_memory_button")));
}

void TypingTest::ctrl_tab_leaves_every_kind_of_control_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("previous");
    // The Tab order is a ring: one step back from the field lands on link_label.
    QTest::newRow("field") << "text_input"
                           << "two_decimals_radio"
                           << "link_label";
    QTest::newRow("check box") << "two_decimals_radio"
                               << "thousand_separator_radio"
                               << "text_input";
    QTest::newRow("button") << "eval_button"
                            << "reuse_button"
                            << "log_checkbutton";
    QTest::newRow("list") << "function_combobox"
                          << "variable_combobox"
                          << "edit_button";
}

void TypingTest::ctrl_tab_leaves_every_kind_of_control() {
    QFETCH(QString, from);
    QFETCH(QString, next);
    QFETCH(QString, previous);
    Window& w = open();
    // Not done through Window's own lookup, which ends the whole run on an unknown name; here a
    // wrong name in the table only fails its row.
    const auto control = [&](const QString& name) { return w.root().findChild<QWidget*>(name); };
    QVERIFY(control(from) && control(next) && control(previous));
    control(from)->setFocus();
    QTest::keyClick(control(from), Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), control(next));
    // Shift+Tab reaches a widget as Key_Backtab with Shift still set. This step also brings the
    // focus back to `from`, where the last one starts.
    QTest::keyClick(control(next), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), control(from));
    QTest::keyClick(control(from), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), control(previous));
}

void TypingTest::undo_and_redo_work_on_the_text_alone_data() {
    QTest::addColumn<QString>("before");   // set without a key press, then evaluated
    QTest::addColumn<QString>("typed");    // typed after the evaluation; "^V" pastes "12"
    QTest::addColumn<QString>("undone");   // the field after Ctrl+Z
    QTest::addColumn<QList<int>>("marks"); // marks after Ctrl+Z and again after Ctrl+Y
    // Letters typed in one go form a single undo step, so one Ctrl+Z removes all three.
    QTest::newRow("typing") << ""
                            << "abc"
                            << "" << QList<int>{};
    QTest::newRow("paste") << "1+"
                           << "^V"
                           << "1+" << QList<int>{};
    // Positions count from 0, so the mark sits on the unclosed parenthesis itself.
    QTest::newRow("after a parenthesis error") << "(1+2"
                                               << "+3"
                                               << "(1+2" << QList<int>{0};
    // Position 2 of 1/0 is the zero.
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
    // setPlainText(), used by set_formula(), clears the undo history: Ctrl+Z can go back to
    // `before` but no further.
    w.set_formula(before);
    w.click("eval_button");
    if (typed == QStringLiteral("^V")) {
        QTest::keyClick(w.field(), Qt::Key_V, Qt::ControlModifier);
        // QFETCH made `typed` a local variable, so the marker can give way to the text it pasted,
        // and the comparisons below serve both cases.
        typed = QStringLiteral("12");
    } else {
        w.type(typed);
    }
    const QString done = before + typed;
    QCOMPARE(w.field_text(), done);
    QTest::keyClick(w.field(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.field_text(), undone);
    // The cursor returns to the end of the restored text, for instance to 4 for "(1+2".
    QCOMPARE(w.cursor_position(), static_cast<int>(undone.size()));
    // Marks are extra selections laid over the text and not part of the document, so undo must
    // neither spend a step on them nor drop them.
    QCOMPARE(w.marks(), marks);
    QTest::keyClick(w.field(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.field_text(), done);
    QCOMPARE(w.marks(), marks);
}

void TypingTest::an_evaluation_ends_the_undo_step_data() {
    QTest::addColumn<QString>("first");  // typed, then evaluated
    QTest::addColumn<QString>("second"); // typed after the evaluation
    QTest::addColumn<QString>("how");    // the press of "Evaluer": "click" or "Space"
    QTest::newRow("parenthesis error") << "(1+2"
                                       << " +3"
                                       << "click";
    QTest::newRow("result") << "1+2"
                            << "*3"
                            << "click";
    // Here the focus leaves the field and comes back between the two texts, which must give the
    // same two undo steps as a click.
    QTest::newRow("from the keyboard") << "1+2"
                                       << "*3"
                                       << "Space";
}

void TypingTest::an_evaluation_ends_the_undo_step() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, how);
    Window& w = open();
    w.field()->setFocus();
    w.type(first);
    if (how == QLatin1String("click")) {
        w.click("eval_button");
    } else {
        w.button("eval_button")->setFocus();
        QTest::keyClick(w.button("eval_button"), Qt::Key_Space);
        w.field()->setFocus();
    }
    // An error message counts as well as a result; an empty label would mean that the evaluation
    // did not run and the undo checks prove nothing.
    QVERIFY(!w.label_text().isEmpty());
    w.type(second);
    QCOMPARE(w.field_text(), first + second);
    // One Ctrl+Z takes back what was typed since the evaluation, the next one the rest.
    QTest::keyClick(w.field(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.field_text(), first);
    QTest::keyClick(w.field(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.field_text(), QString());
    // Redo meets the same boundary on its way forward: "" to 1+2, then to 1+2*3.
    QTest::keyClick(w.field(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.field_text(), first);
    QTest::keyClick(w.field(), Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(w.field_text(), first + second);
}

void TypingTest::an_insertion_by_a_command_is_an_undo_step_of_its_own_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("Insérer") << "insert_result_button"
                             << "5";
    QTest::newRow("RM1") << "recall_button_1"
                         << "5";
}

void TypingTest::an_insertion_by_a_command_is_an_undo_step_of_its_own() {
    QFETCH(QString, button);
    QFETCH(QString, inserted);
    Window& w = open();
    // The last result and slot 1 both outlive the "RAZ" that follows, so each row has a 5 to
    // insert into the new formula.
    w.evaluate(QStringLiteral("2+3"));
    w.click("memo_button_1");
    w.click("raz_button");
    w.type(QStringLiteral("1+"));
    w.click(button.toLatin1().constData());
    w.type(QStringLiteral("+4"));
    QCOMPARE(w.field_text(), QStringLiteral("1+") + inserted + QStringLiteral("+4"));
    // The steps back are 1+5+4, 1+5 and 1+. Had the insertion merged with the typing on either
    // side, one of them would be skipped.
    QTest::keyClick(w.field(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.field_text(), QStringLiteral("1+") + inserted);
    QTest::keyClick(w.field(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(w.field_text(), QStringLiteral("1+"));
}

void TypingTest::browsing_a_closed_list_inserts_nothing_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("Up") << int(Qt::Key_Up) << QString();
    QTest::newRow("Down") << int(Qt::Key_Down) << QString();
    // A closed QComboBox searches its entries for typed text, so the event has to carry the letter
    // and not just the key code.
    QTest::newRow("a letter") << int(Qt::Key_F) << QStringLiteral("f");
    QTest::newRow("End") << int(Qt::Key_End) << QString();
}

void TypingTest::browsing_a_closed_list_inserts_nothing() {
    QFETCH(int, key);
    QFETCH(QString, text);
    files->write(QStringLiteral("VARIABLES.TXT"), "F[x]=x*2\nG[y]=y+1\nH[z]=z-1\nA=1\nB=2\n");
    Window& w = open();
    // Starts on the middle entry so that each key has somewhere to go: Up and "f" to F[x], Down
    // and End to H[z].
    w.choose("function_combobox", 1);
    QCOMPARE(w.field_text(), QStringLiteral("G[y]"));
    QComboBox* list = w.list("function_combobox");
    list->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    // sendEvent() returns once the handlers have run, so their effect can be checked at once.
    QApplication::sendEvent(list, &press);
    QCOMPARE(w.field_text(), QStringLiteral("G[y]"));
    QCOMPARE(list->currentText(), QStringLiteral("G[y]"));
    // Up and Down open the list; only a choice in it inserts.
    if (list->view()->isVisible()) {
        // Return takes the highlighted entry, still G[y]. Choosing the entry that is already
        // current counts as a choice, so its name goes in a second time.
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
        // Queued before the event is sent, so it is ready for whichever event loop runs next; with
        // no popup open it does nothing.
        if (QWidget* menu = QApplication::activePopupWidget()) {
            menu->close();
        }
    });
    QWidget* viewport = w.field()->viewport();
    // The Keyboard reason stands for the Menu key. No key press is sent along with it, so the
    // window has to react to this event itself.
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
    // Checked without waiting, so the click must return only after the editor has closed and the
    // lists have been read again.
    QCOMPARE(w.entries("variable_combobox"), QStringList());
    // The expected names are the entries shown before the lists were emptied.
    for (const auto& [name, shown] :
         {std::pair{"function_combobox", "F[x]"}, {"variable_combobox", "A"}}) {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(w.list(name));
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), QString::fromLatin1(shown));
    }
}

NORVIQUE_WINDOW_TEST_MAIN(TypingTest)
#include "typing_test.moc"
