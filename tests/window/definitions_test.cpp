// The definitions in the window: the edit command with a stand-in editor, the two lists,
// their refresh and the insertion of a chosen entry.

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QWheelEvent>

#include "main_window.h"
#include "window_harness.h"

using namespace window_test;

namespace {

const QString kDefinitions = QStringLiteral("VARIABLES.TXT");
// In list order, which the tests rely on when they choose by index: 1 is "FonctionA[x]", 2 is
// "FonctionB[y]".
const QStringList kDefaultHeads{"Calcul_TTC[Base;Taux]", "FonctionA[x]", "FonctionB[y]"};
const QStringList kDefaultNames{"TxTVA_TN", "TxTVA_TR"};
// Compared as a whole list, so a missing line fails a test and so does an extra one, such as from
// a second run.
const QStringList kOneRun{"args: VARIABLES.TXT", "present: VARIABLES.TXT", "done"};

} // namespace

class DefinitionsTest : public WindowTestCase {
    Q_OBJECT

private slots:
    // Qt Test calls `init` and `cleanup` around each data row as well as each plain test, so a
    // file left by one row is not there for the next.
    void init() { make_workspace(); }
    void cleanup() { drop_workspace(); }

    void editing_creates_the_default_file();
    void lists_show_their_characters_data();
    void lists_show_their_characters();
    void editing_leaves_an_existing_file_data();
    void editing_leaves_an_existing_file();
    void editing_waits_for_the_editor_data();
    void editing_waits_for_the_editor();
    void choice_inserts_at_the_cursor();
    void wheel_over_a_list_chooses_nothing();
    void choice_after_a_result_keeps_copy_and_stores();
    void lists_keep_their_shown_text_when_the_file_loses_its_entries();
    void evaluation_reads_the_file_but_leaves_the_lists();
    void commands_leave_the_entries_shown();
    void unreadable_file_gives_empty_lists_and_an_error_data();
    void unreadable_file_gives_empty_lists_and_an_error();
    void huge_files_leave_the_window_up();
    void editor_that_does_not_run_data();
    void editor_that_does_not_run();
};

void DefinitionsTest::lists_show_their_characters_data() {
    QTest::addColumn<int>("point_size");
    // Zero is no real size here: it tells the test to leave the application's font alone.
    QTest::newRow("toolkit's font") << 0;
    QTest::newRow("large font") << 20;
}

// At the start size, each list's text area holds its count of average characters of the
// list's font, whatever that font: no fewer (the row squeezed) and not one more; and the
// window, where the screen has room, shows the whole row without scrolling.
void DefinitionsTest::lists_show_their_characters() {
    QFETCH(int, point_size);
    // The font belongs to the whole application, so it is kept here to be put back at the end.
    const QFont toolkit_font = QApplication::font();
    if (point_size != 0) {
        QFont large = toolkit_font;
        large.setPointSize(point_size);
        // Set before `open()`, so that the window is built and sized with the large font from the
        // start.
        QApplication::setFont(large);
    }
    Window& w = open();
    w.root().show();
    // Widths are measured below, and they are settled only once the window is laid out and on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(&w.root()));
    const struct {
        const char* name;
        int characters;
    } lists[] = {{"function_combobox", 50}, {"variable_combobox", 30}};
    for (const auto& list : lists) {
        const QComboBox* box = w.list(list.name);
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.rect = box->rect();
        // The style is asked for the edit field alone, because the list's full width also takes in
        // its frame and its arrow.
        const int text_width =
            box->style()
                ->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box)
                .width();
        const int average = QFontMetrics(box->font()).averageCharWidth();
        // With an average of 7 px and 50 characters, widths from 350 to 356 px pass; 349 is too
        // narrow and 357 already has room for a 51st character.
        QVERIFY2(text_width >= list.characters * average &&
                     text_width < (list.characters + 1) * average,
                 qPrintable(QStringLiteral("%1: %2 px for %3 characters of %4 px, list %5 px")
                                .arg(QLatin1String(list.name))
                                .arg(text_width)
                                .arg(list.characters)
                                .arg(average)
                                .arg(box->width())));
    }
    const QWidget* row = w.root().findChild<QWidget*>(QStringLiteral("combobox_frame"));
    const QRect room = w.root().screen()->availableGeometry();
    // The window is held to the row's width only where the screen can give it, with 40 px to
    // spare: a row of 900 px is checked from 940 px of available width. On a smaller screen this
    // check is passed over.
    if (row->sizeHint().width() + 40 <= room.width()) {
        QVERIFY2(w.root().width() >= row->sizeHint().width(),
                 qPrintable(QStringLiteral("window %1 px, row %2 px")
                                .arg(w.root().width())
                                .arg(row->sizeHint().width())));
    }
    // The window goes before the font is put back, so the change of font no longer reaches it.
    window.reset();
    QApplication::setFont(toolkit_font);
}

void DefinitionsTest::editing_creates_the_default_file() {
    Window& w = open();
    // No definitions file was written, so the list starts empty and the entries checked further
    // down can only come from the edit command.
    QCOMPARE(w.list("function_combobox")->count(), 0);
    w.button("edit_button")->click();

    const QByteArray created = files->read(kDefinitions);
#ifdef _WIN32
    // The two sizes differ by 6, one extra byte for each of the six line ends. A literal size also
    // fails if the default text changes length, which the comparison with `default_definitions()`
    // alone might follow.
    QCOMPARE(created.size(), 170); // each line ended by a carriage return and a line feed
#else
    QCOMPARE(created.size(), 164);
#endif
    QCOMPARE(created, as_written(default_definitions()));
    QCOMPARE(files->editor_log(), kOneRun);
    QCOMPARE(w.entries("function_combobox"), kDefaultHeads);
    QCOMPARE(w.list("function_combobox")->currentText(), kDefaultHeads[0]);
    QCOMPARE(w.entries("variable_combobox"), kDefaultNames);
    QCOMPARE(w.list("variable_combobox")->currentText(), kDefaultNames[0]);
}

void DefinitionsTest::editing_leaves_an_existing_file_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("names");
    // An empty file still counts as existing: it must stay empty and not be filled with the
    // defaults.
    QTest::newRow("empty") << QByteArray() << QStringList{};
    // Mixed line ends, spaces around "=" and a decimal comma must all survive byte for byte. The
    // names come out trimmed and in file order, B before A.
    QTest::newRow("own definitions") << QByteArray("B=2\r\nA = 1,5\n") << QStringList{"B", "A"};
}

void DefinitionsTest::editing_leaves_an_existing_file() {
    QFETCH(QByteArray, content);
    files->write(kDefinitions, content);
    Window& w = open();
    w.button("edit_button")->click();
    QCOMPARE(files->read(kDefinitions), content);
    QCOMPARE(files->editor_log(), kOneRun);
    // `QTEST` compares with the "names" column of the current row, so that column needs no
    // `QFETCH`.
    QTEST(w.entries("variable_combobox"), "names");
    QCOMPARE(w.entries("function_combobox"), QStringList{});
}

void DefinitionsTest::editing_waits_for_the_editor_data() {
    QTest::addColumn<bool>("stay_on_top");
    QTest::newRow("kept above") << true;
    QTest::newRow("not kept above") << false;
}

// The stand-in editor adds a variable only after a pause: the lists hold it as soon as the
// click returns, so the command waited for the editor to end before reading the file.
void DefinitionsTest::editing_waits_for_the_editor() {
    QFETCH(bool, stay_on_top);
    files->write(kDefinitions, default_definitions());
    files->editor_appends("Nouvelle=3\n");
    Window& w = open();
    // The window starts kept above the others, so only the other row has to click the box.
    if (!stay_on_top) {
        QTest::mouseClick(w.box("topmost_checkbutton"), Qt::LeftButton);
    }
    QCOMPARE(w.keeps_above(), stay_on_top);

    // Built before the click, since it has to observe what happens while the click is still being
    // handled.
    const EditorMoment moment(w, *files);
    w.button("edit_button")->click();

    QCOMPARE(files->editor_log(), kOneRun);
    // The new name comes last because the editor adds its line at the end of the file.
    QCOMPARE(w.entries("variable_combobox"), kDefaultNames + QStringList{"Nouvelle"});
    QCOMPARE(w.entries("function_combobox"), kDefaultHeads);
    // Keep-above is back to what the user had chosen, and is not simply switched on after the
    // editor ends.
    QCOMPARE(w.keeps_above(), stay_on_top);
    // Checked first: if no event was seen, the two values below would prove nothing.
    QVERIFY2(moment.seen, "no event ran between taking keep-above off and starting the editor");
    QVERIFY(!moment.editor_had_run);
    QVERIFY(!moment.keeps_above);
}

void DefinitionsTest::choice_inserts_at_the_cursor() {
    files->write(kDefinitions, default_definitions());
    Window& w = open();
    w.type(QStringLiteral("2*"));
    w.choose("function_combobox", 1);
    QCOMPARE(w.field_text(), QStringLiteral("2*FonctionA[x]"));
    // The cursor ends up after the inserted text, which is why the next choice lands right behind
    // it.
    QCOMPARE(w.cursor_position(), w.field_text().size());
    QCOMPARE(w.list("function_combobox")->currentText(), QStringLiteral("FonctionA[x]"));

    w.choose("variable_combobox", 0);
    QCOMPARE(w.field_text(), QStringLiteral("2*FonctionA[x]TxTVA_TN"));

    // The entry already shown is inserted once more.
    w.choose("variable_combobox", 0);
    QCOMPARE(w.field_text(), QStringLiteral("2*FonctionA[x]TxTVA_TNTxTVA_TN"));

    // Wherever the user left the cursor.
    QTest::keyClick(w.field(), Qt::Key_Home);
    w.choose("variable_combobox", 1);
    QCOMPARE(w.field_text(), QStringLiteral("TxTVA_TR2*FonctionA[x]TxTVA_TNTxTVA_TN"));
    // "TxTVA_TR" has 8 characters and went in at position 0.
    QCOMPARE(w.cursor_position(), 8);
    // A choice only edits the field; nothing has been evaluated, so the label is still empty.
    QCOMPARE(w.label_text(), QString());
}

void DefinitionsTest::wheel_over_a_list_chooses_nothing() {
    files->write(kDefinitions, default_definitions());
    Window& w = open();
    w.type(QStringLiteral("2*"));
    QComboBox* list = w.list("function_combobox");
    const QPoint centre = list->rect().center();
    // An angle of -120 is one notch downwards, on which a plain combo box would move from entry 0
    // to entry 1.
    QWheelEvent wheel(centre, list->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
    // Both effects are checked: text put in the field, and a list that moves without inserting
    // anything.
    QCOMPARE(w.field_text(), QStringLiteral("2*"));
    QCOMPARE(list->currentText(), kDefaultHeads[0]);
}

void DefinitionsTest::choice_after_a_result_keeps_copy_and_stores() {
    files->write(kDefinitions, default_definitions());
    Window& w = open();
    w.evaluate(QStringLiteral("2+3"));
    w.choose("function_combobox", 2);
    QCOMPARE(w.field_text(), QStringLiteral("2+3FonctionB[y]"));
    // The choice clears the displayed result, but the result itself stays available to the copy
    // and store buttons, as checked below.
    QCOMPARE(w.label_text(), QString());
    QCOMPARE(w.label_colour(), kBlack);
    QVERIFY(w.enabled("copy_button"));
    QCOMPARE(w.stores(), Window::Stores::enabled);
    // The store buttons still store that result.
    QTest::mouseClick(w.memo(3), Qt::LeftButton);
    // The file has five lines, one for each slot, and the 5 stands on the third. It is the value
    // of "2+3", although the field now reads "2+3FonctionB[y]".
    QCOMPARE(files->read(QStringLiteral("MEMOIRE.TXT")), as_written("\n\n5\n\n\n"));
}

void DefinitionsTest::lists_keep_their_shown_text_when_the_file_loses_its_entries() {
    files->write(kDefinitions, default_definitions());
    // The new content is a single line starting with an apostrophe, which gives no entry to either
    // list.
    files->editor_writes("' plus rien\n");
    Window& w = open();
    // Not the first entry, so the placeholder checked below must come from what was shown and not
    // from the top of the list.
    w.choose("function_combobox", 2);
    // Empties the field of the text just inserted, so the last check can see whether the empty
    // list inserts something.
    w.click("raz_button");
    w.button("edit_button")->click();

    QCOMPARE(files->editor_log(), kOneRun);
    for (const char* name : {"function_combobox", "variable_combobox"}) {
        QCOMPARE(w.list(name)->count(), 0);
        // With no entry, a read-only list paints its placeholder: the text it showed.
        QCOMPARE(w.list(name)->currentIndex(), -1);
    }
    QCOMPARE(w.list("function_combobox")->placeholderText(), QStringLiteral("FonctionB[y]"));
    QCOMPARE(w.list("variable_combobox")->placeholderText(), QStringLiteral("TxTVA_TN"));

    // Nothing can be chosen from it.
    QComboBox* list = w.list("function_combobox");
    list->showPopup();
    // Return in the open popup is how an entry would be accepted; with no entry it must leave the
    // field empty.
    QTest::keyClick(list->view(), Qt::Key_Return);
    list->hidePopup();
    QCOMPARE(w.field_text(), QString());
}

void DefinitionsTest::evaluation_reads_the_file_but_leaves_the_lists() {
    files->write(kDefinitions, "A=2\n");
    Window& w = open();
    QCOMPARE(w.entries("variable_combobox"), QStringList{"A"});
    // Written behind the window's back, without the edit command, so nothing tells the lists to
    // refresh.
    files->write(kDefinitions, "B=3\n");
    w.evaluate(QStringLiteral("B+1"));
    // B exists only in the new file, so 3 + 1 = 4.0 shows that the evaluation read it again.
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 4.0"));
    QCOMPARE(w.entries("variable_combobox"), QStringList{"A"});
    QCOMPARE(w.list("variable_combobox")->currentText(), QStringLiteral("A"));
}

// The lists are filled again only when the session took them anew: any other command leaves
// each list on the entry the user chose last.
void DefinitionsTest::commands_leave_the_entries_shown() {
    files->write(kDefinitions, default_definitions());
    Window& w = open();
    // Neither choice is a first entry, so a list that fell back to its top would be noticed.
    w.choose("function_combobox", 2);
    w.choose("variable_combobox", 1);
    w.click("raz_button");
    w.evaluate(QStringLiteral("2+3"));
    w.click("memo_button_1");
    w.press_key(Qt::Key_Shift);
    QTest::mouseClick(w.box("two_decimals_radio"), Qt::LeftButton);
    QCOMPARE(w.list("function_combobox")->currentText(), QStringLiteral("FonctionB[y]"));
    QCOMPARE(w.list("variable_combobox")->currentText(), QStringLiteral("TxTVA_TR"));
}

void DefinitionsTest::unreadable_file_gives_empty_lists_and_an_error_data() {
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QByteArray>("content");
    // The first two lines are valid and would give "A" and "F[x]", but 0xff never occurs in UTF-8.
    // One bad line is enough to leave both lists empty.
    QTest::newRow("invalid UTF-8") << false << QByteArray("A=1\nF[x]=x\n\xff\xfe=2\n");
    QTest::newRow("a folder") << true << QByteArray();
}

void DefinitionsTest::unreadable_file_gives_empty_lists_and_an_error() {
    QFETCH(bool, folder);
    QFETCH(QByteArray, content);
    if (folder) {
        files->make_folder(kDefinitions);
    } else {
        files->write(kDefinitions, content);
    }
    Window& w = open();
    QCOMPARE(w.list("function_combobox")->count(), 0);
    QCOMPARE(w.list("variable_combobox")->count(), 0);
    // "1+1" uses no definition and still fails, because an evaluation reads the file whatever the
    // expression.
    w.evaluate(QStringLiteral("1+1"));
    QVERIFY2(w.label_text().startsWith(QStringLiteral("Erreur : ")), qPrintable(w.label_text()));
    // Some explanation must follow the prefix; its wording is left open.
    QVERIFY(w.label_text().size() > QStringLiteral("Erreur : ").size());
    QCOMPARE(w.label_colour(), kRed);
    QVERIFY(!w.enabled("copy_button"));
    // The window goes on: an edit run leaves the file and refreshes the lists from it.
    w.button("edit_button")->click();
    QCOMPARE(w.list("variable_combobox")->count(), 0);
    // The edit command must not put the default file in the place of a folder or of content it
    // cannot read.
    QCOMPARE(files->is_folder(kDefinitions), folder);
    QCOMPARE(files->read(kDefinitions), content);
}

// A sparse 40 GB definitions file and an 8 GB memory file: start-up goes on with empty
// lists and slots, and the evaluation names the file and its size.
void DefinitionsTest::huge_files_leave_the_window_up() {
    files->write(kDefinitions, "A=1\n");
    files->write(QStringLiteral("MEMOIRE.TXT"), "12\n");
    // The shift is done in 64 bits because 40 << 30 is 42,949,672,960, far beyond a 32-bit int.
    // Divided by 2^30, it gives the 40 that the message shows.
    QVERIFY(QFile::resize(files->path(kDefinitions), qint64(40) << 30));
    QVERIFY(QFile::resize(files->path(QStringLiteral("MEMOIRE.TXT")), qint64(8) << 30));
    Window& w = open();
    QCOMPARE(w.list("function_combobox")->count(), 0);
    QCOMPARE(w.list("variable_combobox")->count(), 0);
    // The file begins with "12", yet slot 1 shows as empty: an oversized memory file is not read
    // even in part.
    QCOMPARE(w.slot_label(1)->text(), QStringLiteral("(Vide)"));
    QVERIFY(!w.recall(1)->isEnabled());
    w.evaluate(QStringLiteral("1+1"));
    QCOMPARE(w.label_text(),
             QStringLiteral("Erreur : VARIABLES.TXT est trop grand (40 Go) : la limite est de "
                            "64 Mo"));
    QCOMPARE(w.label_colour(), kRed);
}

void DefinitionsTest::editor_that_does_not_run_data() {
    QTest::addColumn<QByteArray>("editor");
    QTest::addColumn<QString>("message"); // for VARIABLES.TXT; "%1" is the file's name
    QTest::newRow("none on PATH") << QByteArray()
                                  << QStringLiteral("Aucun éditeur de texte trouvé pour ouvrir %1");
    // The script is there to be found, but its interpreter does not exist, so starting it fails.
    // That is a different message from finding no editor.
    QTest::newRow("cannot start") << QByteArray("#!/nonexistent/interpreter\n")
                                  << QStringLiteral(
                                         "L'éditeur de texte n'a pas pu être lancé pour ouvrir %1");
    // It ran (for as long as a person edits): what it did is the user's business.
    QTest::newRow("fails") << QByteArray("#!/bin/sh\nsleep 1.2\nexit 3\n") << QString();
}

// An editor that cannot be started is reported in red, naming the file; the file is
// created all the same, the lists refreshed, keep-above given back.
void DefinitionsTest::editor_that_does_not_run() {
#ifdef _WIN32
    QSKIP("Windows' Notepad is always there: no editor to take away or replace");
#endif
    QFETCH(QByteArray, editor);
    QFETCH(QString, message);
    files->replace_editor(editor);
    Window& w = open();
    w.button("edit_button")->click();
    QCOMPARE(files->read(kDefinitions), as_written(default_definitions()));
    QCOMPARE(w.entries("function_combobox"), kDefaultHeads);
    QCOMPARE(w.entries("variable_combobox"), kDefaultNames);
    QVERIFY(w.keeps_above());
    // `arg` on the empty message of the "fails" row leaves it empty, so this line serves all three
    // rows.
    QCOMPARE(w.label_text(), message.arg(QStringLiteral("VARIABLES.TXT")));
    if (!message.isEmpty()) {
        QCOMPARE(w.label_colour(), kRed);
    }
    // The log button goes through the same failures, with its own file named in the message.
    w.button("view_log_button")->click();
    QVERIFY(w.keeps_above());
    // Unlike the definitions, a log that does not exist is not created for the editor.
    QVERIFY(!files->exists(QStringLiteral("JOURNALISATION.TXT")));
    QCOMPARE(w.label_text(), message.arg(QStringLiteral("JOURNALISATION.TXT")));
}

NORVIQUE_WINDOW_TEST_MAIN(DefinitionsTest)
#include "definitions_test.moc"
