// The error marks of the formula field: where they land, what removes them, and that text
// entering next to them stays unmarked.

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "main_window.h"
#include "window_harness.h"

using namespace window_test;

namespace {

const QString kParentheses = QStringLiteral("Erreur : Problème de parenthèses ou syntaxe");
const QString kDivision = QStringLiteral("Erreur : Division par zéro détectée");

} // namespace

class MarksTest : public WindowTestCase {
    Q_OBJECT

private slots:
    void init() { make_workspace(); }
    void cleanup() { drop_workspace(); }

    void parenthesis_marks_data();
    void parenthesis_marks();
    void division_marks_data();
    void division_marks();
    void a_new_error_replaces_the_marks_data();
    void a_new_error_replaces_the_marks();
    void text_entering_next_to_a_mark_is_not_marked_data();
    void text_entering_next_to_a_mark_is_not_marked();
    void deleting_marked_characters_removes_their_marks_data();
    void deleting_marked_characters_removes_their_marks();
};

void MarksTest::parenthesis_marks_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("marks"); // document positions
    QTest::newRow("unclosed") << "(1+2" << QList<int>{0};
    QTest::newRow("after leading blanks") << "  (1+2" << QList<int>{2};
    QTest::newRow("after leading line breaks") << "\n \n(1+2" << QList<int>{3};
    QTest::newRow("closed twice") << "(1+2))" << QList<int>{5};
    QTest::newRow("both unmatched") << ")(" << QList<int>{0, 1};
    QTest::newRow("first of two opened") << "((1)" << QList<int>{0};
    QTest::newRow("on the second line") << "(1+2)*\n(3" << QList<int>{7};
    QTest::newRow("after an accented letter") << "é(1" << QList<int>{1};
    // One character outside the BMP takes two places in the field.
    QTest::newRow("after an emoji") << "\U0001F600(1" << QList<int>{2};
    QTest::newRow("after two emoji and a blank") << " \U0001F600\U0001F600)" << QList<int>{5};
}

void MarksTest::parenthesis_marks() {
    QFETCH(QString, typed);
    Window& w = open();
    w.type(typed);
    QCOMPARE(w.field_text(), typed);
    w.click("eval_button");
    QCOMPARE(w.label_text(), kParentheses);
    QTEST(w.marks(), "marks");
}

void MarksTest::division_marks_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("marks");
    QTest::newRow("after two blanks") << "  1/0" << QList<int>{4};
    QTest::newRow("blanks and a line break around the slash") << "(1 /\n 0)" << QList<int>{6};
    QTest::newRow("two zeros") << "1/00" << QList<int>{2, 3};
    QTest::newRow("zero before a point") << "1/0.0" << QList<int>{2};
    QTest::newRow("second of two divisions") << "1/0.5+1/0" << QList<int>{2, 8};
    QTest::newRow("first zero only") << "10/0/0" << QList<int>{3};
    QTest::newRow("denominator taken by the first division") << "4/2/0" << QList<int>{};
    QTest::newRow("parenthesis before the slash") << "(1+2)/0" << QList<int>{};
    // The variable's value is longer than its name; the mark stays on the typed zero.
    QTest::newRow("after a variable") << "TxTVA_TN/0" << QList<int>{9};
    QTest::newRow("after a call") << "FonctionA[3]/0" << QList<int>{13};
}

void MarksTest::division_marks() {
    QFETCH(QString, typed);
    files->write(QStringLiteral("VARIABLES.TXT"), default_definitions());
    Window& w = open();
    w.type(typed);
    w.click("eval_button");
    QCOMPARE(w.label_text(), kDivision);
    QTEST(w.marks(), "marks");
}

void MarksTest::a_new_error_replaces_the_marks_data() {
    QTest::addColumn<QString>("typed_after"); // at the end of the marked "(1+2"
    QTest::addColumn<QString>("label");
    QTest::addColumn<QList<int>>("marks");
    QTest::newRow("division with no mark") << ")+4/2/0" << kDivision << QList<int>{};
    QTest::newRow("division marked") << ")+1/0" << kDivision << QList<int>{8};
    QTest::newRow("parenthesis elsewhere") << ")+(" << kParentheses << QList<int>{6};
}

void MarksTest::a_new_error_replaces_the_marks() {
    QFETCH(QString, typed_after);
    Window& w = open();
    w.type(QStringLiteral("(1+2"));
    w.click("eval_button");
    QCOMPARE(w.marks(), QList<int>{0});
    w.type(typed_after);
    w.click("eval_button");
    QTEST(w.label_text(), "label");
    QTEST(w.marks(), "marks");
}

void MarksTest::text_entering_next_to_a_mark_is_not_marked_data() {
    QTest::addColumn<int>("rights"); // arrow presses from the start before the text enters
    QTest::addColumn<QString>("entering");
    QTest::addColumn<QString>("way"); // keys, recall, paste or input method
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("marks");
    QTest::newRow("typed right after") << 1 << "5"
                                       << "keys"
                                       << "(51+2" << QList<int>{0};
    QTest::newRow("typed right before") << 0 << "5"
                                        << "keys"
                                        << "5(1+2" << QList<int>{1};
    QTest::newRow("accented letter after") << 1 << "é"
                                           << "keys"
                                           << "(é1+2" << QList<int>{0};
    QTest::newRow("line break after") << 1 << "\n"
                                      << "keys"
                                      << "(\n1+2" << QList<int>{0};
    QTest::newRow("recalled right after") << 1 << "7"
                                          << "recall"
                                          << "(71+2" << QList<int>{0};
    QTest::newRow("pasted right after") << 1 << "7"
                                        << "paste"
                                        << "(71+2" << QList<int>{0};
    QTest::newRow("composed right after") << 1 << "ê"
                                          << "input method"
                                          << "(ê1+2" << QList<int>{0};
    QTest::newRow("composed at the end of the line") << 4 << "ê"
                                                     << "input method"
                                                     << "(1+2ê" << QList<int>{0};
}

void MarksTest::text_entering_next_to_a_mark_is_not_marked() {
    QFETCH(int, rights);
    QFETCH(QString, entering);
    QFETCH(QString, way);
    files->write(QStringLiteral("MEMOIRE.TXT"), entering.toUtf8() + '\n');
    QGuiApplication::clipboard()->setText(entering);
    Window& w = open();
    w.type(QStringLiteral("(1+2"));
    w.click("eval_button");
    QCOMPARE(w.marks(), QList<int>{0});

    QTest::keyClick(w.field(), Qt::Key_Home);
    for (int i = 0; i < rights; ++i) {
        QTest::keyClick(w.field(), Qt::Key_Right);
    }
    if (way == QStringLiteral("recall")) {
        QTest::mouseClick(w.recall(1), Qt::LeftButton);
    } else if (way == QStringLiteral("paste")) {
        QTest::keyClick(w.field(), Qt::Key_V, Qt::ControlModifier);
    } else if (way == QStringLiteral("input method")) {
        QInputMethodEvent composed;
        composed.setCommitString(entering);
        QApplication::sendEvent(w.field(), &composed);
    } else {
        w.type(entering);
    }
    QTEST(w.field_text(), "text");
    QTEST(w.marks(), "marks");
}

void MarksTest::deleting_marked_characters_removes_their_marks_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("keys"); // pressed after the evaluation
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("marks");
    QTest::newRow("delete the mark")
        << "(1+2" << QList<int>{Qt::Key_Home, Qt::Key_Delete} << "1+2" << QList<int>{};
    QTest::newRow("backspace one of two")
        << ")(" << QList<int>{Qt::Key_End, Qt::Key_Backspace} << ")" << QList<int>{0};
    QTest::newRow("retyped where the mark was")
        << "(1+2" << QList<int>{Qt::Key_Home, Qt::Key_Delete, Qt::Key_ParenLeft} << "(1+2"
        << QList<int>{};
}

void MarksTest::deleting_marked_characters_removes_their_marks() {
    QFETCH(QString, typed);
    QFETCH(QList<int>, keys);
    Window& w = open();
    w.type(typed);
    w.click("eval_button");
    QVERIFY(!w.marks().isEmpty());
    for (int key : keys) {
        QTest::keyClick(w.field(), static_cast<Qt::Key>(key));
    }
    QTEST(w.field_text(), "text");
    QTEST(w.marks(), "marks");
}

NORVIQUE_WINDOW_TEST_MAIN(MarksTest)
#include "marks_test.moc"
