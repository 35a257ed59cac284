// The small commands: the formula field's three buttons, the display options and copy,
// keeping the window above the others, and the information link.

#include <QAccessible>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QWindow>

#include "main_window.h"
#include "window_harness.h"

using namespace window_test;

namespace {

// Put on the clipboard before each test, so that a copy which does nothing can be told from one
// that writes: the text read back is still this one, which no result or message here equals.
const QString kSentinel = QStringLiteral("déjà là");

// Stands in for the browser: every address the desktop was asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // The desktop services find this slot by the name "open" given to setUrlHandler, so it must
    // stay a slot taking a single QUrl. Renaming it means changing that string in each test that
    // registers a recorder.
    void open(const QUrl& url) { opened << url; }
};

// Sets a check box to `on` by clicking it when it is not already so.
void set_box(QCheckBox* box, bool on) {
    // A click toggles the box, so one already in the wanted state must be left alone.
    if (box->isChecked() != on) {
        QTest::mouseClick(box, Qt::LeftButton);
    }
}

} // namespace

// Each test opens its own window in the workspace that init() makes, works it through named
// widgets, then checks the field, the label and which buttons are enabled. A slot ending in _data
// fills the rows for the test of the same name, which then runs once per row, with init() and
// cleanup() around each run.
class CommandsTest : public WindowTestCase {
    Q_OBJECT

private slots:
    void init() {
        make_workspace();
        QGuiApplication::clipboard()->setText(kSentinel);
    }
    void cleanup() { drop_workspace(); }

    void reuse_wraps_the_trimmed_formula_data();
    void reuse_wraps_the_trimmed_formula();
    void reuse_on_a_blank_field_keeps_everything();
    void reuse_keeps_the_result_and_drops_the_marks();
    void insert_puts_the_last_result_at_the_cursor_data();
    void insert_puts_the_last_result_at_the_cursor();
    void insert_replaces_no_selection();
    void insert_after_a_failure_gives_the_earlier_result();
    void raz_formule_clears_field_and_label();

    void options_before_any_result_change_nothing();
    void options_redisplay_the_stored_result_data();
    void options_redisplay_the_stored_result();
    void redisplay_after_an_error_stays_red();
    void copy_puts_the_french_text_data();
    void copy_puts_the_french_text();
    void copy_without_a_shown_result_leaves_the_clipboard_data();
    void copy_without_a_shown_result_leaves_the_clipboard();

    void keep_above_follows_the_box();

    void left_press_on_the_link_opens_the_page();
    void pressing_the_link_through_accessibility_opens_the_page();
    void other_presses_on_the_link_open_nothing_data();
    void other_presses_on_the_link_open_nothing();
};

// Blanks, tabs and line breaks are dropped at both ends only. "\n(1+\n2)\t" loses its first line
// break and its tab but keeps the break after the plus sign, and the parentheses it already has do
// not stop another pair from being added.
void CommandsTest::reuse_wraps_the_trimmed_formula_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("wrapped");
    QTest::newRow("blanks and line breaks around") << "  1+2 \n \n"
                                                   << "(1+2)";
    QTest::newRow("line break inside") << "\n(1+\n2)\t"
                                       << "((1+\n2))";
    QTest::newRow("no blank") << "2*3"
                              << "(2*3)";
}

void CommandsTest::reuse_wraps_the_trimmed_formula() {
    QFETCH(QString, typed);
    QFETCH(QString, wrapped);
    Window& w = open();
    w.type(typed);
    w.click("reuse_button");
    QCOMPARE(w.field_text(), wrapped);
    // The cursor ends after the closing parenthesis. For "  1+2 " and its line breaks, the field
    // becomes "(1+2)" with the cursor at 5, then "((1+2))" with the cursor at 7 after the second
    // click.
    QCOMPARE(w.cursor_position(), wrapped.size());
    w.click("reuse_button");
    QCOMPARE(w.field_text(), QLatin1Char('(') + wrapped + QLatin1Char(')'));
    QCOMPARE(w.cursor_position(), wrapped.size() + 2);
    // Nothing has been evaluated: reuse only rewrites the field, so the label is still empty.
    QCOMPARE(w.label_text(), QString());
}

void CommandsTest::reuse_on_a_blank_field_keeps_everything() {
    Window& w = open();
    w.evaluate(QStringLiteral("2+3"));
    const QString blank = QStringLiteral("  \n\t ");
    w.set_formula(blank);
    w.click("reuse_button");
    // The message replaces the result in the label, but the result of 2+3 is still held. Copy,
    // store and insert therefore stay enabled, unlike after a failed evaluation, where copy and
    // the store buttons are disabled.
    QCOMPARE(w.label_text(), QStringLiteral("Formule non renseignée"));
    QCOMPARE(w.label_colour(), kRed);
    QCOMPARE(w.field_text(), blank);
    QVERIFY(w.enabled("copy_button"));
    QCOMPARE(w.stores(), Window::Stores::enabled);
    QVERIFY(w.enabled("insert_result_button"));
}

void CommandsTest::reuse_keeps_the_result_and_drops_the_marks() {
    Window& w = open();
    w.evaluate(QStringLiteral("(1+2"));
    // The mark is a position in the field: 0 is the parenthesis that is never closed. Wrapping
    // shifts the text by one, so a mark kept at 0 would point at the added parenthesis instead.
    QCOMPARE(w.marks(), QList<int>{0});
    w.click("reuse_button");
    QCOMPARE(w.field_text(), QStringLiteral("((1+2)"));
    QCOMPARE(w.marks(), QList<int>{});

    w.evaluate(QStringLiteral("2+3"));
    w.click("reuse_button");
    QCOMPARE(w.field_text(), QStringLiteral("(2+3)"));
    // Unlike typing, which empties the label, reuse changes the field and leaves the result on
    // show.
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 5.0"));
    QCOMPARE(w.label_colour(), kBlack);
    QVERIFY(w.enabled("copy_button"));
    QCOMPARE(w.stores(), Window::Stores::enabled);
}

// The inserted text is the stored value, not the text of the label. 1/3 goes in with all its
// digits although two decimals are on, and 2+3 goes in as "5" although the label reads 5.0. A
// division gives a real even when it is exact, hence "5.0" for 10/2.
void CommandsTest::insert_puts_the_last_result_at_the_cursor_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("inserted");
    QTest::newRow("real") << "1/3"
                          << "0.3333333333333333";
    QTest::newRow("real with an integral value") << "10/2"
                                                 << "5.0";
    QTest::newRow("integer") << "2+3"
                             << "5";
    QTest::newRow("exponent form") << "1/100000"
                                   << "1e-05";
}

void CommandsTest::insert_puts_the_last_result_at_the_cursor() {
    QFETCH(QString, formula);
    QFETCH(QString, inserted);
    Window& w = open();
    w.evaluate(formula);
    // Clearing the field does not forget the last result, which is what the insert button needs.
    w.click("raz_button");
    w.type(QStringLiteral("()"));
    // Moves the cursor between the two parentheses, to position 1, so that an insertion at the end
    // of the text would be noticed.
    QTest::keyClick(w.field(), Qt::Key_Left);
    w.click("insert_result_button");
    QCOMPARE(w.field_text(), QLatin1Char('(') + inserted + QLatin1Char(')'));
    QCOMPARE(w.cursor_position(), 1 + inserted.size());
    w.click("insert_result_button");
    QCOMPARE(w.field_text(), QLatin1Char('(') + inserted + inserted + QLatin1Char(')'));
    // The second insertion starts where the first one left the cursor. With "5.0" the cursor goes
    // from 1 to 4, then to 7, and the field reads "(5.05.0)".
    QCOMPARE(w.cursor_position(), 1 + 2 * inserted.size());
}

void CommandsTest::insert_replaces_no_selection() {
    Window& w = open();
    w.evaluate(QStringLiteral("2+3"));
    w.click("raz_button");
    w.type(QStringLiteral("ab"));
    // Selects backwards from the end, so the cursor itself is at 0 while "ab" is selected. The
    // result goes in at the cursor and the selected text survives, giving "5ab" rather than "5".
    QTest::keyClick(w.field(), Qt::Key_Home, Qt::ShiftModifier);
    QVERIFY(w.field()->textCursor().hasSelection());
    w.click("insert_result_button");
    QCOMPARE(w.field_text(), QStringLiteral("5ab"));
    QCOMPARE(w.cursor_position(), 1);
}

void CommandsTest::insert_after_a_failure_gives_the_earlier_result() {
    Window& w = open();
    w.evaluate(QStringLiteral("2+3"));
    // A failed evaluation does not replace the stored result, so the 5 from the first formula is
    // the one inserted below.
    w.evaluate(QStringLiteral("F[1]"));
    QCOMPARE(w.label_text(), QStringLiteral("Erreur : Fonction non définie : F"));
    QVERIFY(w.enabled("insert_result_button"));
    w.click("raz_button");
    w.click("insert_result_button");
    QCOMPARE(w.field_text(), QStringLiteral("5"));
}

void CommandsTest::raz_formule_clears_field_and_label() {
    Window& w = open();
    w.evaluate(QStringLiteral("2+3"));
    w.click("raz_button");
    QCOMPARE(w.field_text(), QString());
    QCOMPARE(w.label_text(), QString());
    QCOMPARE(w.label_colour(), kBlack);
    // Copy goes off with the emptied label, while storing and inserting stay available because
    // they work from the stored result.
    QVERIFY(!w.enabled("copy_button"));
    QCOMPARE(w.stores(), Window::Stores::enabled);
    QVERIFY(w.enabled("insert_result_button"));
    // The store buttons still store the earlier result.
    QTest::mouseClick(w.memo(1), Qt::LeftButton);
    // The file holds five lines, one per memory: the first has the stored 5 in its integer form
    // and the other four are blank.
    QCOMPARE(files->read(QStringLiteral("MEMOIRE.TXT")), as_written("5\n\n\n\n\n"));
}

void CommandsTest::options_before_any_result_change_nothing() {
    Window& w = open();
    for (const char* name : {"two_decimals_radio", "thousand_separator_radio"}) {
        QTest::mouseClick(w.box(name), Qt::LeftButton);
        QCOMPARE(w.label_text(), QString());
        // The second click puts the box back as it was, so both directions of the switch are tried
        // and the next box starts from the initial options.
        QTest::mouseClick(w.box(name), Qt::LeftButton);
        QCOMPARE(w.label_text(), QString());
    }
    QVERIFY(!w.enabled("copy_button"));
}

// The options interact. With two decimals alone, 1234,5 is padded to 1234.50, but with the
// separator as well it reads "1 234.5", without the padding zero. The separator also gives an
// integer a decimal part, "1 234.0", where both options off leave 1234.
void CommandsTest::options_redisplay_the_stored_result_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("shown"); // both on, two decimals only, separator only, off
    QTest::newRow("2/3") << "2/3"
                         << QStringList{"0.67", "0.67", "0.6666666666666666", "0.6666666666666666"};
    QTest::newRow("1234,5") << "1234,5" << QStringList{"1 234.5", "1234.50", "1 234.5", "1234.5"};
    QTest::newRow("integer 1234") << "1234" << QStringList{"1 234.0", "1234.00", "1 234.0", "1234"};
    QTest::newRow("0.1+0.2") << "0.1+0.2"
                             << QStringList{"0.3", "0.30", "0.30000000000000004",
                                            "0.30000000000000004"};
}

void CommandsTest::options_redisplay_the_stored_result() {
    QFETCH(QString, formula);
    QFETCH(QStringList, shown);
    Window& w = open();
    w.evaluate(formula);
    // No box has been touched yet, so this also checks that a new window starts with both options
    // on: 2/3 shows as 0.67 and 1234,5 is grouped.
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : ") + shown[0]);
    // Starting from both on, the steps pass through all four combinations and come back to some of
    // them by another way, so the text must depend on the boxes and not on the order of the
    // clicks. The column is the index into the row's list.
    const struct {
        bool two_decimals;
        bool separator;
        int column;
    } steps[] = {{true, false, 1}, {false, false, 3}, {false, true, 2},
                 {true, true, 0},  {false, true, 2},  {true, false, 1}};
    for (const auto& step : steps) {
        set_box(w.box("two_decimals_radio"), step.two_decimals);
        set_box(w.box("thousand_separator_radio"), step.separator);
        QCOMPARE(w.label_text(), QStringLiteral("Résultat : ") + shown[step.column]);
        QCOMPARE(w.label_colour(), kBlack);
        QVERIFY(w.enabled("copy_button"));
    }
}

void CommandsTest::redisplay_after_an_error_stays_red() {
    Window& w = open();
    w.evaluate(QStringLiteral("2/3"));
    w.evaluate(QStringLiteral("F[1]"));
    QCOMPARE(w.label_colour(), kRed);
    QTest::mouseClick(w.box("two_decimals_radio"), Qt::LeftButton);
    // The click turns two decimals off and leaves the separator on, hence the full digits. The
    // value shown is that of 2/3, the last success, but the colour and the disabled buttons still
    // reflect the failure of F[1].
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 0.6666666666666666"));
    QCOMPARE(w.label_colour(), kRed);
    QVERIFY(!w.enabled("copy_button"));
    QCOMPARE(w.stores(), Window::Stores::disabled);

    // After typing had emptied the label the stored result shows again.
    w.type(QStringLiteral("+1"));
    QCOMPARE(w.label_text(), QString());
    QTest::mouseClick(w.box("two_decimals_radio"), Qt::LeftButton);
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 0.67"));
}

// The copied text has a decimal comma and no thousands separator, yet keeps the rounding on
// display: 2/3 gives 0,67. An integer gains ",0", and a small negative number rounded to zero
// keeps its sign. 10^15 is written out in full, while 10^16 takes the exponent form.
void CommandsTest::copy_puts_the_french_text_data() {
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("copied");
    QTest::newRow("grouped real") << "1234,5"
                                  << "1234,5";
    QTest::newRow("negative integer") << "-1234"
                                      << "-1234,0";
    QTest::newRow("rounded") << "2/3"
                             << "0,67";
    QTest::newRow("exponent form") << "10^16"
                                   << "1e+16";
    QTest::newRow("negative zero") << "-0,001"
                                   << "-0,0";
    QTest::newRow("fifteen digits") << "10^15"
                                    << "1000000000000000,0";
}

void CommandsTest::copy_puts_the_french_text() {
    QFETCH(QString, formula);
    Window& w = open();
    w.evaluate(formula);
    QVERIFY(w.enabled("copy_button"));
    w.click("copy_button");
    // QTEST compares with the "copied" column of the current row, which is why that column is not
    // fetched above.
    QTEST(QGuiApplication::clipboard()->text(), "copied");
}

void CommandsTest::copy_without_a_shown_result_leaves_the_clipboard_data() {
    QTest::addColumn<QString>("emptied_by");
    QTest::newRow("list choice") << "list";
    QTest::newRow("recall") << "recall";
    QTest::newRow("reuse on a blank field") << "reuse";
}

// These commands leave copy enabled while the label holds no result.
void CommandsTest::copy_without_a_shown_result_leaves_the_clipboard() {
    QFETCH(QString, emptied_by);
    // Both files are written before the window opens, so that the list has an entry to choose and
    // the first memory a value to recall.
    files->write(QStringLiteral("VARIABLES.TXT"), "A=1\n");
    files->write(QStringLiteral("MEMOIRE.TXT"), "7\n");
    Window& w = open();
    w.evaluate(QStringLiteral("2+3"));
    if (emptied_by == QStringLiteral("list")) {
        w.choose("variable_combobox", 0);
    } else if (emptied_by == QStringLiteral("recall")) {
        QTest::mouseClick(w.recall(1), Qt::LeftButton);
    } else {
        w.set_formula(QStringLiteral(" "));
        w.click("reuse_button");
    }
    // Results and errors both have ": " after their first word, so its absence shows that the
    // label holds neither. The blank field message has no colon and passes.
    QVERIFY(!w.label_text().contains(QStringLiteral(": ")));
    QVERIFY(w.enabled("copy_button"));
    w.click("copy_button");
    QCOMPARE(QGuiApplication::clipboard()->text(), kSentinel);
}

void CommandsTest::keep_above_follows_the_box() {
    Window& w = open();
    // Changing the flags of a Qt widget can hide it and give it a new native window. The
    // identifier and handle taken here are compared after each click to check that the same window
    // stays in place and visible.
    const WId id = w.root().winId();
    const QWindow* handle = w.root().windowHandle();
    QVERIFY(w.keeps_above());
    QTest::mouseClick(w.box("topmost_checkbutton"), Qt::LeftButton);
    QVERIFY(!w.keeps_above());
    QCOMPARE(w.root().winId(), id);
    QCOMPARE(w.root().windowHandle(), handle);
    QVERIFY(w.root().isVisible());
    QTest::mouseClick(w.box("topmost_checkbutton"), Qt::LeftButton);
    QVERIFY(w.keeps_above());
    QCOMPARE(w.root().winId(), id);
    QCOMPARE(w.root().windowHandle(), handle);
}

void CommandsTest::left_press_on_the_link_opens_the_page() {
    UrlRecorder browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    Window& w = open();
    w.evaluate(QStringLiteral("2+3"));
    // Only a press is sent, without a release, so the page has to open on the press itself.
    QTest::mousePress(w.link(), Qt::LeftButton);
    // The handler is removed before the checks because a failing QCOMPARE returns at once, and the
    // recorder, a local object, is destroyed on return.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));

    QCOMPARE(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://" NORVIQUE_TEST_INFO_HOST
                                                             "/?page_id=12574"))});
    QCOMPARE(w.field_text(), QStringLiteral("2+3"));
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 5.0"));
    QVERIFY(w.enabled("copy_button"));
    QCOMPARE(w.stores(), Window::Stores::enabled);
}

void CommandsTest::pressing_the_link_through_accessibility_opens_the_page() {
    UrlRecorder browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    Window& w = open();
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(w.link());
    QVERIFY(link != nullptr);
    QCOMPARE(link->role(), QAccessible::Link);
    QCOMPARE(link->text(QAccessible::Name), w.link()->text());
    QAccessibleActionInterface* actions = link->actionInterface();
    QVERIFY(actions != nullptr);
    // The link offers the press action and no other, so a screen reader has a single way to use
    // it, and the call below takes that way without any mouse event.
    QCOMPARE(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
    actions->doAction(QAccessibleActionInterface::pressAction());
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(browser.opened, QList<QUrl>{QUrl(QStringLiteral("https://" NORVIQUE_TEST_INFO_HOST
                                                             "/?page_id=12574"))});
}

void CommandsTest::other_presses_on_the_link_open_nothing_data() {
    QTest::addColumn<int>("button");
    QTest::newRow("right") << int(Qt::RightButton);
    QTest::newRow("middle") << int(Qt::MiddleButton);
}

void CommandsTest::other_presses_on_the_link_open_nothing() {
    QFETCH(int, button);
    UrlRecorder browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "open");
    Window& w = open();
    // A full click, press and release, so neither half may open the page with these buttons.
    QTest::mouseClick(w.link(), static_cast<Qt::MouseButton>(button));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(browser.opened, QList<QUrl>{});
}

// The .moc file must be included after the classes, because UrlRecorder and CommandsTest use
// Q_OBJECT inside a source file and have no header for their generated code.
NORVIQUE_WINDOW_TEST_MAIN(CommandsTest)
#include "commands_test.moc"
