// Start-up: the window as it first shows, with and without the three files.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>

#include "main_window.h"
#include "window_harness.h"

using namespace window_test;

// Opens the main window on a prepared working folder and compares what it first shows with the
// files and options it started from. The files a test needs are put in place before open(),
// because the window takes in the folder as it stands at that moment. The checks then read the
// widgets through Window and the disk through files, so that a wrong display and an unwanted write
// are told apart. The data-driven test goes one step further: it evaluates a formula and clicks a
// box, to prove that the commands obey the options and not just that the boxes show them.
class StartupTest : public WindowTestCase {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and, for a data-driven one, before each row.
    void init() { make_workspace(); }
    void cleanup() { drop_workspace(); }

    void bare_folder_gives_the_first_window();
    void memory_file_is_created_empty();
    void files_present_fill_the_lists_and_slots();
    void memory_file_without_final_line_end_fills_its_last_slot();
    void folder_named_like_the_memory_file_shows_empty_slots();
    void the_boxes_show_the_options_of_the_start_data();
    void the_boxes_show_the_options_of_the_start();
};

void StartupTest::bare_folder_gives_the_first_window() {
    Window& w = open();
    QCOMPARE(w.root().windowTitle(), QStringLiteral("Norvique v1.0beta du 05/10/2024"));
    // 680 wide, or as wide as the rows where the lists' characters take more.
    const int rows_width =
        w.root().findChild<QWidget*>(QStringLiteral("contents"))->sizeHint().width();
    // With a contents hint of 640 the expected width is 680, with 720 it is 720; the height does
    // not depend on the rows.
    QCOMPARE(w.root().size(), QSize(std::max(680, rows_width), 530));

    for (const char* name : {"two_decimals_radio", "thousand_separator_radio",
                             "topmost_checkbutton", "log_checkbutton"}) {
        // The name is the failure message: a plain QVERIFY in a loop would not tell which box was
        // off.
        QVERIFY2(w.box(name)->isChecked(), name);
    }
    QVERIFY(w.keeps_above());

    for (const char* name : {"eval_button", "reuse_button", "raz_button", "clear_log_button",
                             "view_log_button", "edit_button", "raz_memory_button"}) {
        QVERIFY2(w.enabled(name), name);
    }
    QVERIFY(!w.enabled("copy_button"));
    QVERIFY(!w.enabled("insert_result_button"));
    // Means that all five store buttons are off; a mixture comes back as Stores::mixed and fails
    // here.
    QCOMPARE(w.stores(), Window::Stores::disabled);
    for (int slot = 1; slot <= 5; ++slot) {
        QVERIFY(!w.recall(slot)->isEnabled());
        QCOMPARE(w.slot_label(slot)->text(), QStringLiteral("(Vide)"));
    }

    QCOMPARE(w.label_text(), QString());
    QCOMPARE(w.field_text(), QString());
    for (const char* name : {"function_combobox", "variable_combobox"}) {
        QCOMPARE(w.list(name)->count(), 0);
        QCOMPARE(w.list(name)->currentText(), QString());
    }
    QCOMPARE(w.link()->text(), QStringLiteral("Plus d'infos sur " NORVIQUE_TEST_INFO_HOST));
    // Blue: the shade depends on the theme (a contrast test checks it can be read).
    const QColor link = w.link()->palette().color(QPalette::WindowText).toHsv();
    // Hue runs from 0 to 359 and saturation from 0 to 255: pure blue (240, 255) passes, while a
    // grey has hue -1 and fails.
    QVERIFY2(link.hue() >= 200 && link.hue() <= 245 && link.saturation() >= 100,
             qPrintable(link.name()));
    QCOMPARE(w.link()->cursor().shape(), Qt::PointingHandCursor);
    // Nothing else is written at start-up.
    QVERIFY(!files->exists(QStringLiteral("VARIABLES.TXT")));
    QVERIFY(!files->exists(QStringLiteral("JOURNALISATION.TXT")));
}

void StartupTest::memory_file_is_created_empty() {
    open();
    // read() also gives an empty array when there is no file to open, so the last comparison
    // proves nothing without the two checks before it.
    QVERIFY(files->exists(QStringLiteral("MEMOIRE.TXT")));
    QVERIFY(!files->is_folder(QStringLiteral("MEMOIRE.TXT")));
    QCOMPARE(files->read(QStringLiteral("MEMOIRE.TXT")), QByteArray());
}

void StartupTest::files_present_fill_the_lists_and_slots() {
    files->write(QStringLiteral("VARIABLES.TXT"), default_definitions());
    // One case per slot: a number, an empty line, a number between spaces, a word, and a line
    // holding a single space.
    const QByteArray memory = "12\n\n  7  \nmot\n \n";
    files->write(QStringLiteral("MEMOIRE.TXT"), memory);
    Window& w = open();

    // Definitions with brackets belong to the function list, the others to the variable list, and
    // the comment line to neither. The expected order is both that of the file and the
    // alphabetical one.
    QCOMPARE(w.entries("function_combobox"),
             QStringList({"Calcul_TTC[Base;Taux]", "FonctionA[x]", "FonctionB[y]"}));
    QCOMPARE(w.list("function_combobox")->currentText(), QStringLiteral("Calcul_TTC[Base;Taux]"));
    QCOMPARE(w.entries("variable_combobox"), QStringList({"TxTVA_TN", "TxTVA_TR"}));
    QCOMPARE(w.list("variable_combobox")->currentText(), QStringLiteral("TxTVA_TN"));

    // Outer spaces are dropped, so the one-space line counts as empty; "mot" is kept and can be
    // recalled although it is no number.
    const QStringList shown{"12", "(Vide)", "7", "mot", "(Vide)"};
    for (int slot = 1; slot <= 5; ++slot) {
        QCOMPARE(w.slot_label(slot)->text(), shown[slot - 1]);
        QCOMPARE(w.recall(slot)->isEnabled(), shown[slot - 1] != QStringLiteral("(Vide)"));
    }
    // Reading the files changed neither; the store buttons wait for a result.
    QCOMPARE(files->read(QStringLiteral("MEMOIRE.TXT")), memory);
    QCOMPARE(files->read(QStringLiteral("VARIABLES.TXT")), default_definitions());
    QCOMPARE(w.stores(), Window::Stores::disabled);
}

void StartupTest::memory_file_without_final_line_end_fills_its_last_slot() {
    // CR LF, a lone CR and the end of the file each close a line, which gives "", "1,5" and "2".
    // Taking CR LF for two line ends would push 1,5 down to slot 3.
    files->write(QStringLiteral("MEMOIRE.TXT"), "\r\n1,5\r2");
    Window& w = open();
    QCOMPARE(w.slot_label(1)->text(), QStringLiteral("(Vide)"));
    QCOMPARE(w.slot_label(2)->text(), QStringLiteral("1,5"));
    QCOMPARE(w.slot_label(3)->text(), QStringLiteral("2"));
    QVERIFY(w.recall(3)->isEnabled());
    QVERIFY(!w.recall(4)->isEnabled());
}

void StartupTest::folder_named_like_the_memory_file_shows_empty_slots() {
    // With its name taken by a folder, the memory file can be neither read nor created; the window
    // must open all the same and leave the folder alone.
    files->make_folder(QStringLiteral("MEMOIRE.TXT"));
    Window& w = open();
    for (int slot = 1; slot <= 5; ++slot) {
        QCOMPARE(w.slot_label(slot)->text(), QStringLiteral("(Vide)"));
        QVERIFY(!w.recall(slot)->isEnabled());
    }
    QVERIFY(files->is_folder(QStringLiteral("MEMOIRE.TXT")));
}

void StartupTest::the_boxes_show_the_options_of_the_start_data() {
    QTest::addColumn<bool>("two_decimals");
    QTest::addColumn<bool>("separator");
    QTest::addColumn<bool>("on_top");
    QTest::addColumn<bool>("logging");
    QTest::addColumn<QString>("label"); // of "10000/3"
    QTest::newRow("all on") << true << true << true << true
                            << QStringLiteral("Résultat : 3 333.33");
    QTest::newRow("all off") << false << false << false << false
                             << QStringLiteral("Résultat : 3333.3333333333335");
    // The last two rows set the display pair against the window pair, so an option of one pair
    // mistaken for one of the other shows up.
    QTest::newRow("display off, window on")
        << false << false << true << true << QStringLiteral("Résultat : 3333.3333333333335");
    QTest::newRow("display on, window off")
        << true << true << false << false << QStringLiteral("Résultat : 3 333.33");
}

// A window whose session starts with other options than the usual ones shows those: the
// boxes, keep-above, and the buttons as the first view has them.
void StartupTest::the_boxes_show_the_options_of_the_start() {
    QFETCH(bool, two_decimals);
    QFETCH(bool, separator);
    QFETCH(bool, on_top);
    QFETCH(bool, logging);
    QFETCH(QString, label);
    // One line fills slot 1 and leaves slot 2 empty, so the two recall buttons must differ
    // whatever the options are.
    files->write(QStringLiteral("MEMOIRE.TXT"), "4\n");
    Window& w = open({two_decimals, separator, on_top, logging});
    QCOMPARE(w.box("two_decimals_radio")->isChecked(), two_decimals);
    QCOMPARE(w.box("thousand_separator_radio")->isChecked(), separator);
    QCOMPARE(w.box("topmost_checkbutton")->isChecked(), on_top);
    QCOMPARE(w.box("log_checkbutton")->isChecked(), logging);
    QCOMPARE(w.keeps_above(), on_top);
    QVERIFY(w.box("topmost_checkbutton")->isEnabled());
    QVERIFY(!w.enabled("copy_button"));
    QVERIFY(!w.enabled("insert_result_button"));
    QCOMPARE(w.stores(), Window::Stores::disabled);
    QVERIFY(w.recall(1)->isEnabled());
    QVERIFY(!w.recall(2)->isEnabled());

    // The commands follow the boxes as they started.
    w.evaluate(QStringLiteral("10000/3"));
    QCOMPARE(w.label_text(), label);
    // Opening the window does not create this file, as the bare folder test shows, so its presence
    // here comes from the evaluation.
    QCOMPARE(files->exists(QStringLiteral("JOURNALISATION.TXT")), logging);
    QVERIFY(w.enabled("copy_button"));
    QVERIFY(w.enabled("insert_result_button"));
    QCOMPARE(w.stores(), Window::Stores::enabled);

    // A click on a box changes its option, and only it.
    QTest::mouseClick(w.box("topmost_checkbutton"), Qt::LeftButton);
    // Keep-above can be read from the window itself, which proves that the click had an effect
    // beyond the box; the result on show must survive it.
    QCOMPARE(w.box("topmost_checkbutton")->isChecked(), !on_top);
    QCOMPARE(w.keeps_above(), !on_top);
    QCOMPARE(w.box("two_decimals_radio")->isChecked(), two_decimals);
    QCOMPARE(w.label_text(), label);
}

// A Q_OBJECT class declared in a .cpp file needs its .moc included after it, or its meta-object is
// missing at link time.
NORVIQUE_WINDOW_TEST_MAIN(StartupTest)
#include "startup_test.moc"
