// A working folder where nothing can be created: the window says so in red, naming the
// file and the reason, at start-up for the memory file and when the definitions file is
// to be edited, where no editor is started on a file it could not save. Permissions do
// not bind root, so the refusals come through the system calls.

#include <QLabel>
#include <QPushButton>

#include "main_window.h"
#include "window_harness.h"

#ifndef _WIN32
#include <cerrno>
#include <optional>

#include "failing_system_calls.h"
#endif

using namespace window_test;

class FolderTest : public WindowTestCase {
    Q_OBJECT

private slots:
    void init() { make_workspace(); }
    void cleanup() { drop_workspace(); }

    void a_memory_file_that_cannot_be_made_is_said_at_start_up_data();
    void a_memory_file_that_cannot_be_made_is_said_at_start_up();
    void no_editor_on_a_definitions_file_that_cannot_be_made();
};

void FolderTest::a_memory_file_that_cannot_be_made_is_said_at_start_up_data() {
    QTest::addColumn<QString>("how"); // "refused", "folder" or "" (a folder that takes it)
    QTest::addColumn<QString>("label");
    QTest::newRow("refused") << "refused"
                             << "Erreur : MEMOIRE.TXT : création impossible (accès refusé)";
    QTest::newRow("a folder by that name") << "folder"
                                           << "Erreur : MEMOIRE.TXT est un dossier";
    QTest::newRow("made") << ""
                          << "";
}

void FolderTest::a_memory_file_that_cannot_be_made_is_said_at_start_up() {
    QFETCH(QString, how);
    QFETCH(QString, label);
#ifdef _WIN32
    if (how == QLatin1String("refused")) {
        QSKIP("the system calls are replaced on POSIX systems only");
    }
#else
    std::optional<norvique::FailingSystemCalls> calls;
    if (how == QLatin1String("refused")) {
        calls.emplace().refuse_writing_to("MEMOIRE.TXT");
    }
#endif
    if (how == QLatin1String("folder")) {
        files->make_folder(QStringLiteral("MEMOIRE.TXT"));
    }
    Window& w = open();
    QCOMPARE(w.label_text(), label);
    if (!label.isEmpty()) {
        QCOMPARE(w.label_colour(), kRed);
    }
    QCOMPARE(w.slot_label(1)->text(), QStringLiteral("(Vide)"));
    QVERIFY(!w.recall(1)->isEnabled());
}

void FolderTest::no_editor_on_a_definitions_file_that_cannot_be_made() {
#ifdef _WIN32
    QSKIP("the system calls are replaced on POSIX systems only");
#else
    Window& w = open();
    w.evaluate(QStringLiteral("2+3"));
    {
        norvique::FailingSystemCalls calls;
        // The new file is written beside its name first: the folder takes no new file.
        calls.fail(norvique::FailingSystemCalls::Call::mkostemp, EACCES);
        w.click("edit_button");
    }
    QCOMPARE(w.label_text(),
             QStringLiteral("Erreur : VARIABLES.TXT : création impossible (accès refusé)"));
    QCOMPARE(w.label_colour(), kRed);
    QVERIFY(!w.enabled("copy_button"));
    QCOMPARE(w.stores(), Window::Stores::enabled);
    QCOMPARE(files->editor_log(), QStringList());
    QVERIFY(!files->exists(QStringLiteral("VARIABLES.TXT")));
    QVERIFY(w.keeps_above());
#endif
}

NORVIQUE_WINDOW_TEST_MAIN(FolderTest)
#include "folder_test.moc"
