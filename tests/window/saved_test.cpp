// Saved results: the journal and its two buttons, and the five memory slots.

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "main_window.h"
#include "window_harness.h"

using namespace window_test;

namespace {

const QString kJournal = QStringLiteral("JOURNALISATION.TXT");
const QString kMemory = QStringLiteral("MEMOIRE.TXT");
const QByteArray kFiveEmptyLines = as_written("\n\n\n\n\n");

} // namespace

class SavedTest : public WindowTestCase {
    Q_OBJECT

private slots:
    void init() { make_workspace(); }
    void cleanup() { drop_workspace(); }

    void journal_entry_data();
    void journal_entry();
    void logging_off_writes_nothing();
    void clearing_the_journal_data();
    void clearing_the_journal();
    void viewing_the_journal_runs_the_editor_data();
    void viewing_the_journal_runs_the_editor();

    void store_recall_and_clear();
    void store_rewrites_the_file_data();
    void store_rewrites_the_file();
    void recall_reads_the_file_now_data();
    void recall_reads_the_file_now();
    void memory_file_that_cannot_be_used_data();
    void memory_file_that_cannot_be_used();
};

void SavedTest::journal_entry_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QByteArray>("entry");
    QTest::newRow("blanks and a comma") << "  1,5 + 2 \n"
                                        << "Résultat : 3.5" << QByteArray("1.5 + 2 = 3,5\n");
    QTest::newRow("power") << "2^10"
                           << "Résultat : 1 024.0" << QByteArray("2^10 = 1024\n");
    QTest::newRow("percentage") << "20%*150"
                                << "Résultat : 30.0" << QByteArray("20%*150 = 30,0\n");
    QTest::newRow("canonical, not shown")
        << "0.1+0.2"
        << "Résultat : 0.3" << QByteArray("0.1+0.2 = 0,30000000000000004\n");
    QTest::newRow("exponent without point") << "1/100000"
                                            << "Résultat : 0.0" << QByteArray("1/100000 = 1e-05\n");
    QTest::newRow("exponent with point")
        << "1,5*10^20"
        << "Résultat : 1.5e+20" << QByteArray("1.5*10^20 = 1,5e+20\n");
    QTest::newRow("two lines") << "(1+\n2)"
                               << "Résultat : 3.0" << QByteArray("(1+\n2) = 3\n");
    QTest::newRow("accented name") << "é*2"
                                   << "Résultat : 4.0" << QByteArray("é*2 = 4\n");
}

void SavedTest::journal_entry() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, entry);
    files->write(kJournal, "1+1 = 2\n");
    files->write(QStringLiteral("VARIABLES.TXT"), "é=2\n");
    Window& w = open();
    w.evaluate(typed);
    QTEST(w.label_text(), "label");
    QCOMPARE(files->read(kJournal), QByteArray("1+1 = 2\n") + as_written(entry));
}

void SavedTest::logging_off_writes_nothing() {
    Window& w = open();
    QTest::mouseClick(w.box("log_checkbutton"), Qt::LeftButton);
    w.evaluate(QStringLiteral("2+3"));
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 5.0"));
    QVERIFY(!files->exists(kJournal));

    QTest::mouseClick(w.box("log_checkbutton"), Qt::LeftButton);
    w.evaluate(QStringLiteral("1+1"));
    w.evaluate(QStringLiteral("2*3"));
    QCOMPARE(files->read(kJournal), as_written("1+1 = 2\n2*3 = 6\n"));

    QTest::mouseClick(w.box("log_checkbutton"), Qt::LeftButton);
    w.evaluate(QStringLiteral("4"));
    QCOMPARE(files->read(kJournal), as_written("1+1 = 2\n2*3 = 6\n"));
}

void SavedTest::clearing_the_journal_data() {
    QTest::addColumn<bool>("present");
    QTest::newRow("with entries") << true;
    QTest::newRow("absent") << false;
}

void SavedTest::clearing_the_journal() {
    QFETCH(bool, present);
    if (present) {
        files->write(kJournal, "1+1 = 2\n");
    }
    Window& w = open();
    QTest::mouseClick(w.box("log_checkbutton"), Qt::LeftButton);
    w.evaluate(QStringLiteral("2+3"));
    w.click("clear_log_button");
    QVERIFY(files->exists(kJournal));
    QCOMPARE(files->read(kJournal), QByteArray());
    // Nothing else changes.
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 5.0"));
    QVERIFY(w.enabled("copy_button"));
    QCOMPARE(w.stores(), Window::Stores::enabled);
    QCOMPARE(w.field_text(), QStringLiteral("2+3"));
}

void SavedTest::viewing_the_journal_runs_the_editor_data() {
    QTest::addColumn<bool>("stay_on_top");
    QTest::newRow("kept above") << true;
    QTest::newRow("not kept above") << false;
}

void SavedTest::viewing_the_journal_runs_the_editor() {
    QFETCH(bool, stay_on_top);
    Window& w = open();
    if (!stay_on_top) {
        QTest::mouseClick(w.box("topmost_checkbutton"), Qt::LeftButton);
    }
    const EditorMoment moment(w, *files);
    w.button("view_log_button")->click();

    // The journal is not created for the editor; the click returns once it has ended.
    QCOMPARE(files->editor_log(),
             QStringList({"args: JOURNALISATION.TXT", "absent: JOURNALISATION.TXT", "done"}));
    QCOMPARE(w.keeps_above(), stay_on_top);
    QVERIFY2(moment.seen, "no event ran between taking keep-above off and starting the editor");
    QVERIFY(!moment.editor_had_run);
    QVERIFY(!moment.keeps_above);
    QCOMPARE(w.label_text(), QString());
}

void SavedTest::store_recall_and_clear() {
    Window& w = open();
    w.evaluate(QStringLiteral("2/3"));
    QTest::mouseClick(w.memo(2), Qt::LeftButton);
    QCOMPARE(files->read(kMemory), as_written("\n0.6666666666666666\n\n\n\n"));
    QCOMPARE(w.slot_label(2)->text(), QStringLiteral("0.6666666666666666"));
    for (int slot = 1; slot <= 5; ++slot) {
        QCOMPARE(w.recall(slot)->isEnabled(), slot == 2);
    }

    w.click("raz_button");
    w.type(QStringLiteral("1+"));
    QTest::mouseClick(w.recall(2), Qt::LeftButton);
    QCOMPARE(w.field_text(), QStringLiteral("1+0.6666666666666666"));
    QCOMPARE(w.cursor_position(), w.field_text().size());

    w.click("eval_button");
    QTest::mouseClick(w.memo(5), Qt::LeftButton);
    QCOMPARE(files->read(kMemory), as_written("\n0.6666666666666666\n\n\n1.6666666666666665\n"));
    QTest::mouseClick(w.recall(2), Qt::LeftButton);
    QCOMPARE(w.label_text(), QString());
    QCOMPARE(w.label_colour(), kBlack);
    QVERIFY(w.enabled("copy_button"));
    QCOMPARE(w.stores(), Window::Stores::enabled);

    w.click("raz_memory_button");
    QCOMPARE(files->read(kMemory), kFiveEmptyLines);
    for (int slot = 1; slot <= 5; ++slot) {
        QCOMPARE(w.slot_label(slot)->text(), QStringLiteral("(Vide)"));
        QVERIFY(!w.recall(slot)->isEnabled());
    }
    QCOMPARE(w.stores(), Window::Stores::enabled);
}

void SavedTest::store_rewrites_the_file_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QByteArray>("after"); // each line feed the platform's line end
    QTest::newRow("empty file") << QByteArray() << 3 << QByteArray("\n\n7\n\n\n");
    QTest::newRow("two lines") << QByteArray("12\n\n") << 4 << QByteArray("12\n\n\n7\n\n");
    QTest::newRow("seven lines keep the last two")
        << QByteArray("a\nb\nc\nd\ne\nf\ng\n") << 2 << QByteArray("a\n7\nc\nd\ne\nf\ng\n");
    QTest::newRow("last line without a line end")
        << QByteArray("a\nb") << 4 << QByteArray("a\nb\n\n7\n\n");
    QTest::newRow("shorter than the line it replaces")
        << QByteArray("123456789\n") << 1 << QByteArray("7\n\n\n\n\n");
    QTest::newRow("carriage returns")
        << QByteArray("1\r\n2\r3") << 5 << QByteArray("1\n2\n3\n\n7\n");
}

void SavedTest::store_rewrites_the_file() {
    QFETCH(QByteArray, before);
    QFETCH(int, slot);
    files->write(kMemory, before);
    Window& w = open();
    w.evaluate(QStringLiteral("7"));
    QTest::mouseClick(w.memo(slot), Qt::LeftButton);
    QFETCH(QByteArray, after);
    QCOMPARE(files->read(kMemory), as_written(after));
    QCOMPARE(w.slot_label(slot)->text(), QStringLiteral("7"));
    QVERIFY(w.recall(slot)->isEnabled());

    // "RAZ M" leaves exactly five empty lines, whatever came after them.
    w.click("raz_memory_button");
    QCOMPARE(files->read(kMemory), kFiveEmptyLines);
}

void SavedTest::recall_reads_the_file_now_data() {
    QTest::addColumn<QByteArray>("at_start");
    QTest::addColumn<QByteArray>("at_recall"); // the file as changed by hand since
    QTest::addColumn<QString>("inserted");
    QTest::newRow("blanks around") << QByteArray("  12 \n") << QByteArray("  12 \n") << "12";
    QTest::newRow("a word") << QByteArray("mot\n") << QByteArray("mot\n") << "mot";
    QTest::newRow("changed by hand") << QByteArray("12\n") << QByteArray("99\n") << "99";
    QTest::newRow("blanked by hand") << QByteArray("12\n") << QByteArray(" \n") << "";
    QTest::newRow("removed by hand") << QByteArray("12\n") << QByteArray() << "";
}

void SavedTest::recall_reads_the_file_now() {
    QFETCH(QByteArray, at_start);
    QFETCH(QByteArray, at_recall);
    QFETCH(QString, inserted);
    files->write(kMemory, at_start);
    Window& w = open();
    QVERIFY(w.recall(1)->isEnabled());
    w.evaluate(QStringLiteral("2+3"));
    w.type(QStringLiteral("*"));
    files->write(kMemory, at_recall);

    QTest::mouseClick(w.recall(1), Qt::LeftButton);
    QCOMPARE(w.field_text(), QStringLiteral("2+3*") + inserted);
    QCOMPARE(w.label_text(), QString());
    // The label shows what the window last read or wrote; the file is not watched.
    QCOMPARE(w.slot_label(1)->text(), QString::fromUtf8(at_start).trimmed());
    QCOMPARE(files->read(kMemory), at_recall);
}

void SavedTest::memory_file_that_cannot_be_used_data() {
    QTest::addColumn<bool>("folder_at_start");
    QTest::addColumn<bool>("folder_later"); // else removed after start-up
    QTest::newRow("folder at start-up") << true << false;
    QTest::newRow("folder made after start-up") << false << true;
    QTest::newRow("removed after start-up") << false << false;
}

// A store needs the file as it is: one that is a folder or has gone is left alone.
void SavedTest::memory_file_that_cannot_be_used() {
    QFETCH(bool, folder_at_start);
    QFETCH(bool, folder_later);
    if (folder_at_start) {
        files->make_folder(kMemory);
    } else {
        files->write(kMemory, "12\n");
    }
    Window& w = open();
    if (!folder_at_start) {
        QVERIFY(QFile::remove(files->path(kMemory)));
        if (folder_later) {
            files->make_folder(kMemory);
        }
    }
    const QString first = folder_at_start ? QStringLiteral("(Vide)") : QStringLiteral("12");
    w.evaluate(QStringLiteral("2+3"));
    QCOMPARE(w.label_text(), QStringLiteral("Résultat : 5.0"));
    for (int slot = 1; slot <= 5; ++slot) {
        QTest::mouseClick(w.memo(slot), Qt::LeftButton);
        QCOMPARE(w.slot_label(slot)->text(), slot == 1 ? first : QStringLiteral("(Vide)"));
        QCOMPARE(w.recall(slot)->isEnabled(), slot == 1 && !folder_at_start);
    }
    QCOMPARE(files->exists(kMemory), folder_at_start || folder_later);
    QCOMPARE(files->is_folder(kMemory), folder_at_start || folder_later);
    // The stores refused say why, in red: the result is not kept.
    QVERIFY2(w.label_text().startsWith(QStringLiteral("Erreur : MEMOIRE.TXT")),
             qPrintable(w.label_text()));
    QCOMPARE(w.label_colour(), kRed);
    QCOMPARE(w.field_text(), QStringLiteral("2+3"));
    if (files->is_folder(kMemory)) {
        w.click("raz_memory_button");
        QVERIFY(files->is_folder(kMemory));
        QCOMPARE(w.slot_label(1)->text(), first);
    }
}

NORVIQUE_WINDOW_TEST_MAIN(SavedTest)
#include "saved_test.moc"
