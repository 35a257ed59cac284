// "Evaluer" as the widgets show it, and which key presses empty the result: the outcome table
// itself is the session's (tests/session).

#include <QCheckBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include "main_window.h"
#include "window_harness.h"

using namespace window_test;

namespace {

// Relative to the workspace folder. The Enter test takes the journal's absence as proof that
// nothing was evaluated, and later reads its content to see that exactly one evaluation took
// place.
const QString kJournal = QStringLiteral("JOURNALISATION.TXT");

} // namespace

// Drives a real window through its field and buttons, and checks which of the label, the copy,
// store and insert buttons and the marks change. Qt Test pairs each slot with the one of the same
// name ending in _data and runs it once per row, with init and cleanup around each run, so a row
// starts from a new workspace and may not rely on an earlier one. Two kinds of action are set
// against each other: a key press empties the label and turns copy and stores off, while a command
// leaves those buttons on even when it empties the label.
class EvaluationTest : public WindowTestCase {
    Q_OBJECT

private slots:
    void init() { make_workspace(); }
    void cleanup() { drop_workspace(); }

    void outcome_shows_on_the_widgets_data();
    void outcome_shows_on_the_widgets();
    void marks_stay_through_other_outcomes_data();
    void marks_stay_through_other_outcomes();
    void key_press_empties_the_result_data();
    void key_press_empties_the_result();
    void composed_text_counts_as_a_key_press();
    void commands_are_no_key_press_data();
    void commands_are_no_key_press();
    void enter_starts_a_new_line_and_evaluates_nothing_data();
    void enter_starts_a_new_line_and_evaluates_nothing();
};

// What the session's view of each kind of outcome becomes on the widgets: the label's text
// and colour, the buttons enabled, the marks drawn on the field, and the keyboard back in
// the field. Which outcome gives which view is the session's table.
void EvaluationTest::outcome_shows_on_the_widgets_data() {
    QTest::addColumn<bool>("after_result"); // "2+3" evaluated first
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("stores");
    QTest::addColumn<bool>("insert");
    // Positions in the formula, counted from 0: in "(1+2))" the unmatched parenthesis is at 5, in
    // "1/0" the zero is at 2.
    QTest::addColumn<QList<int>>("marks");

    QTest::newRow("result") << false << "10/4"
                            << "Résultat : 2.5" << kBlack << true << true << true << QList<int>{};
    QTest::newRow("parenthesis error, every button off")
        << false << "(1+2))" << QStringLiteral("Erreur : Problème de parenthèses ou syntaxe")
        << kRed << false << false << false << QList<int>{5};
    // Only copy goes off here: the stores stay on from the "2+3" evaluated first. The undefined
    // function in the next row turns them off as well, and leaves only insert on.
    QTest::newRow("division by zero after a result, stores and insert on")
        << true << "1/0" << QStringLiteral("Erreur : Division par zéro détectée") << kRed << false
        << true << true << QList<int>{2};
    QTest::newRow("failure after a result, insert on")
        << true << "F[1]" << QStringLiteral("Erreur : Fonction non définie : F") << kRed << false
        << false << true << QList<int>{};
}

void EvaluationTest::outcome_shows_on_the_widgets() {
    QFETCH(bool, after_result);
    QFETCH(QString, formula);
    Window& w = open();
    if (after_result) {
        w.evaluate(QStringLiteral("2+3"));
        QCOMPARE(w.label_text(), QStringLiteral("Résultat : 5.0"));
    }
    // No key press between the two evaluations: the states are the outcome's alone.
    w.set_formula(formula);
    // The formula is set rather than typed because typing would itself turn the stores off, as
    // key_press_empties_the_result shows; the division by zero row could then no longer tell what
    // the outcome does to them.
    w.click("eval_button");

    QTEST(w.label_text(), "label");
    QTEST(w.label_colour(), "colour");
    QTEST(w.enabled("copy_button"), "copy");
    // QTEST compares a value with a column of the same type. The column holds a bool and stores()
    // returns an enum, so this one is fetched and translated by hand.
    QFETCH(bool, stores);
    QCOMPARE(w.stores(), stores ? Window::Stores::enabled : Window::Stores::disabled);
    QTEST(w.enabled("insert_result_button"), "insert");
    QTEST(w.marks(), "marks");
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.field()));
    // No outcome changes the formula.
    QCOMPARE(w.field_text(), formula);
}

void EvaluationTest::marks_stay_through_other_outcomes_data() {
    QTest::addColumn<QString>("typed_after"); // typed at the end of the marked "(1+2"
    QTest::addColumn<QString>("label");
    // The typed text closes the parenthesis, so "(1+2" becomes "(1+2)" and gives 3.0. The mark at
    // 0 is expected to stay even though the error it showed is gone: none of these three outcomes
    // clears it.
    QTest::newRow("result") << ")"
                            << "Résultat : 3.0";
    QTest::newRow("failure") << ")+F[1]"
                             << "Erreur : Fonction non définie : F";
    QTest::newRow("percent misuse")
        << ")+20%5"
        << "Erreur : Un chiffre ne peut pas suivre immédiatement le signe % : %5";
}

void EvaluationTest::marks_stay_through_other_outcomes() {
    QFETCH(QString, typed_after);
    Window& w = open();
    w.evaluate(QStringLiteral("(1+2"));
    QCOMPARE(w.marks(), QList<int>{0});

    w.type(typed_after);
    w.click("eval_button");
    QTEST(w.label_text(), "label");
    QCOMPARE(w.marks(), QList<int>{0});
}

void EvaluationTest::key_press_empties_the_result_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text"); // sent with the key when not empty

    QTest::newRow("letter") << int(Qt::Key_A) << int(Qt::NoModifier) << QString();
    QTest::newRow("digit") << int(Qt::Key_7) << int(Qt::NoModifier) << QString();
    // No key code stands for this letter, so the text travels with the event. It is the one row
    // that goes through press_key instead of keyClick.
    QTest::newRow("accented letter") << int(Qt::Key_unknown) << int(Qt::NoModifier) << "é";
    // From here on, many rows leave the text unchanged: modifiers alone, arrows, Ctrl+C. They must
    // empty the result too, so watching the text for changes would not be enough.
    QTest::newRow("shift") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << QString();
    QTest::newRow("ctrl") << int(Qt::Key_Control) << int(Qt::ControlModifier) << QString();
    QTest::newRow("ctrl+c") << int(Qt::Key_C) << int(Qt::ControlModifier) << QString();
    QTest::newRow("left") << int(Qt::Key_Left) << int(Qt::NoModifier) << QString();
    QTest::newRow("right") << int(Qt::Key_Right) << int(Qt::NoModifier) << QString();
    QTest::newRow("up") << int(Qt::Key_Up) << int(Qt::NoModifier) << QString();
    QTest::newRow("down") << int(Qt::Key_Down) << int(Qt::NoModifier) << QString();
    QTest::newRow("home") << int(Qt::Key_Home) << int(Qt::NoModifier) << QString();
    QTest::newRow("backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier) << QString();
    QTest::newRow("return") << int(Qt::Key_Return) << int(Qt::NoModifier) << QString();
    QTest::newRow("tab") << int(Qt::Key_Tab) << int(Qt::NoModifier) << QString();
    QTest::newRow("escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << QString();
    QTest::newRow("f2") << int(Qt::Key_F2) << int(Qt::NoModifier) << QString();
}

void EvaluationTest::key_press_empties_the_result() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    Window& w = open();
    // A marked "(" that survives the result, so the key's effect on marks shows too.
    w.evaluate(QStringLiteral("(1+2"));
    w.type(QStringLiteral(")/3"));
    w.click("eval_button");
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 1.0"));
    QVERIFY(w.enabled("copy_button"));
    QCOMPARE(w.stores(), Window::Stores::enabled);

    // The label as it was when the key changed the text, if it did.
    std::optional<QString> label_at_change;
    // The signal arrives while the key is still being handled, which is the only moment that shows
    // the order of the two effects. Only the first change is kept, and for a key that changes no
    // text the optional stays empty and the order is not checked.
    const auto watch = connect(w.field()->document(), &QTextDocument::contentsChanged, this, [&] {
        if (!label_at_change) {
            label_at_change = w.label_text();
        }
    });
    const auto k = static_cast<Qt::Key>(key);
    const auto m = static_cast<Qt::KeyboardModifiers>(modifiers);
    if (text.isEmpty()) {
        QTest::keyClick(w.field(), k, m);
    } else {
        w.press_key(k, m, text);
    }
    // The lambda refers to a local variable, while its context object, the test, outlives this
    // function. It is disconnected before the first check that could return early.
    disconnect(watch);
    if (label_at_change) {
        QCOMPARE(*label_at_change, QString()); // emptied before the key took effect
    }

    QCOMPARE(w.label_text(), QString());
    QCOMPARE(w.label_colour(), kBlack);
    QVERIFY(!w.enabled("copy_button"));
    QCOMPARE(w.stores(), Window::Stores::disabled);
    // Emptying the label does not discard the result for insertion, and the mark at 0 outlives the
    // key press as well.
    QVERIFY(w.enabled("insert_result_button"));
    QCOMPARE(w.marks(), QList<int>{0});
}

// Text composed through an input method (dead keys, compose) is typed text too.
void EvaluationTest::composed_text_counts_as_a_key_press() {
    Window& w = open();
    w.evaluate(QStringLiteral("2+3"));
    // An input method delivers its text without a key event, so a window that reacted to key
    // presses alone would go on showing "Résultat : 5.0" beside "2+3ê".
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("ê"));
    QApplication::sendEvent(w.field(), &composed);
    QCOMPARE(w.field_text(), QStringLiteral("2+3ê"));
    QCOMPARE(w.label_text(), QString());
    QVERIFY(!w.enabled("copy_button"));
    QCOMPARE(w.stores(), Window::Stores::disabled);
    QVERIFY(w.enabled("insert_result_button"));
}

void EvaluationTest::commands_are_no_key_press_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("label"); // what the command itself leaves in the label
    QTest::addColumn<QString>("formula");
    QTest::newRow("reuse") << "reuse"
                           << "Résultat : 0.67"
                           << "(2/3)";
    // The label rounds to two decimals but the inserted text does not: "2/3" followed by
    // 0.6666666666666666.
    QTest::newRow("insert") << "insert"
                            << "Résultat : 0.67"
                            << "2/30.6666666666666666";
    QTest::newRow("list choice") << "list"
                                 << ""
                                 << "2/3TxTVA_TN";
    // The 7 from the memory file lands right behind "2/3", with no operator added. Like the list
    // choice, recall empties the label yet leaves copy and the stores on.
    QTest::newRow("recall") << "recall"
                            << ""
                            << "2/37";
}

void EvaluationTest::commands_are_no_key_press() {
    QFETCH(QString, command);
    // Both files are written before the window opens, so that entry 0 of the list (TxTVA_TN) and
    // slot 1 (7) are there at once; a later change would only show after a delay.
    files->write(QStringLiteral("VARIABLES.TXT"), default_definitions());
    files->write(QStringLiteral("MEMOIRE.TXT"), "7\n");
    Window& w = open();
    w.evaluate(QStringLiteral("2/3"));
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 0.67"));

    if (command == QStringLiteral("reuse")) {
        w.click("reuse_button");
    } else if (command == QStringLiteral("insert")) {
        w.click("insert_result_button");
    } else if (command == QStringLiteral("list")) {
        w.choose("variable_combobox", 0);
    } else {
        QTest::mouseClick(w.recall(1), Qt::LeftButton);
    }

    QTEST(w.field_text(), "formula");
    QTEST(w.label_text(), "label");
    QCOMPARE(w.label_colour(), kBlack);
    QVERIFY(w.enabled("copy_button"));
    QCOMPARE(w.stores(), Window::Stores::enabled);
    QVERIFY(w.enabled("insert_result_button"));
}

// Shift+Return makes a soft line break (U+2028) in a Qt text field: it looks like the line
// break of Return and must mean the same to the formula.
void EvaluationTest::enter_starts_a_new_line_and_evaluates_nothing_data() {
    QTest::addColumn<int>("modifiers");
    QTest::newRow("return") << int(Qt::NoModifier);
    QTest::newRow("shift+return") << int(Qt::ShiftModifier);
}

void EvaluationTest::enter_starts_a_new_line_and_evaluates_nothing() {
    QFETCH(int, modifiers);
    Window& w = open();
    w.type(QStringLiteral("(1+"));
    QTest::keyClick(w.field(), Qt::Key_Return, static_cast<Qt::KeyboardModifiers>(modifiers));
    w.type(QStringLiteral("2)"));
    // Both rows expect a plain "\n", so the soft break of Shift+Return must already be converted
    // when the field's text is read.
    QCOMPARE(w.field_text(), QStringLiteral("(1+\n2)"));
    QCOMPARE(w.label_text(), QString());
    QVERIFY(!files->exists(kJournal));
    w.click("eval_button");
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 3.0"));
    // One entry only, which keeps the line break inside the formula and writes the result as 3,
    // where the label shows 3.0.
    QCOMPARE(files->read(kJournal), as_written("(1+\n2) = 3\n"));
}

NORVIQUE_WINDOW_TEST_MAIN(EvaluationTest)
#include "evaluation_test.moc"
