// The lists and the slot labels follow their files while the window runs: a change made by
// a second window or a script shows without a command, leaves the result label and the
// buttons that the commands set as they were, and waits while the user has a list open or
// the editor has a file.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "main_window.h"
#include "window_harness.h"

using namespace window_test;

namespace {

const QString kDefinitions = QStringLiteral("VARIABLES.TXT");
const QString kMemory = QStringLiteral("MEMOIRE.TXT");

} // namespace

class FollowedFilesTest : public WindowTestCase {
    Q_OBJECT

private slots:
    void init() { make_workspace(); }
    void cleanup() { drop_workspace(); }

    void lists_follow_a_script();
    void slots_follow_a_second_window();
    void an_open_list_keeps_its_entries();
    void changes_made_while_the_editor_runs_show_after_it();
};

void FollowedFilesTest::lists_follow_a_script() {
    files->write(kDefinitions, "Taux=20%\nDouble[x]=2*x\n");
    Window& w = open();
    QCOMPARE(w.entries("variable_combobox"), QStringList{"Taux"});
    w.evaluate(QStringLiteral("2+3"));
    const QString result = w.label_text();

    files->write(kDefinitions, "Taux=20%\nRemise=5%\nTriple[y]=3*y\n");
    QTRY_COMPARE(w.entries("variable_combobox"), (QStringList{"Taux", "Remise"}));
    QCOMPARE(w.entries("function_combobox"), QStringList{"Triple[y]"});
    QCOMPARE(w.list("function_combobox")->currentText(), QStringLiteral("Triple[y]"));
    // Nothing a command sets has moved.
    QCOMPARE(w.label_text(), result);
    QVERIFY(w.enabled("copy_button"));
    QCOMPARE(w.stores(), Window::Stores::enabled);
    QCOMPARE(w.field_text(), QStringLiteral("2+3"));

    // Every line removed: the lists offer nothing and keep the text they showed.
    files->write(kDefinitions, "");
    QTRY_COMPARE(w.entries("variable_combobox"), QStringList{});
    QCOMPARE(w.list("variable_combobox")->placeholderText(), QStringLiteral("Taux"));
}

void FollowedFilesTest::slots_follow_a_second_window() {
    Window& first = open();
    Window second;
    QCOMPARE(second.slot_label(2)->text(), QStringLiteral("(Vide)"));
    QVERIFY(!second.recall(2)->isEnabled());

    first.evaluate(QStringLiteral("6*7"));
    first.memo(2)->click();
    QCOMPARE(first.slot_label(2)->text(), QStringLiteral("42"));
    QTRY_COMPARE(second.slot_label(2)->text(), QStringLiteral("42"));
    QVERIFY(second.recall(2)->isEnabled());
    // The second window's own state is its own: it has no result to store.
    QCOMPARE(second.stores(), Window::Stores::disabled);
    QVERIFY(second.label_text().isEmpty());

    // A script empties the slots; both windows follow.
    files->write(kMemory, as_written("\n\n\n\n\n"));
    QTRY_COMPARE(second.slot_label(2)->text(), QStringLiteral("(Vide)"));
    QTRY_COMPARE(first.slot_label(2)->text(), QStringLiteral("(Vide)"));
    QVERIFY(!first.recall(2)->isEnabled());
    QCOMPARE(first.stores(), Window::Stores::enabled);
}

void FollowedFilesTest::an_open_list_keeps_its_entries() {
    files->write(kDefinitions, "Taux=20%\n");
    Window& w = open();
    QComboBox* list = w.list("variable_combobox");
    list->showPopup();
    QTRY_VERIFY(list->view()->isVisible());

    files->write(kDefinitions, "Autre=1\nTaux=20%\n");
    // The session has read the file; the open list still offers what it offered.
    const auto session_names = [&w] { return w.root().session().view().variable_entries.names(); };
    QTRY_COMPARE(session_names(), (std::vector<std::string>{"Autre", "Taux"}));
    QCOMPARE(w.entries("variable_combobox"), QStringList{"Taux"});

    // Chosen in the open list: the entry the user saw is inserted, then the list follows.
    QTest::keyClick(list->view(), Qt::Key_Return);
    QCOMPARE(w.field_text(), QStringLiteral("Taux"));
    QTRY_COMPARE(w.entries("variable_combobox"), (QStringList{"Autre", "Taux"}));
}

void FollowedFilesTest::changes_made_while_the_editor_runs_show_after_it() {
#ifdef _WIN32
    QSKIP("Windows' Notepad is always there: no editor to replace");
#endif
    // The editor of the journal also changes the other two files, as another program might
    // while it runs.
    files->replace_editor(QStringLiteral("#!/bin/sh\n"
                                         "printf 'Nouvelle=1\\n' > '%1'\n"
                                         "printf '9\\n' > '%2'\n"
                                         "sleep 0.3\n")
                              .arg(files->path(kDefinitions), files->path(kMemory))
                              .toUtf8());
    Window& w = open();
    w.click("view_log_button");
    // Shown as the command ends, not at some later event.
    QCOMPARE(w.entries("variable_combobox"), QStringList{"Nouvelle"});
    QCOMPARE(w.slot_label(1)->text(), QStringLiteral("9"));
    QVERIFY(w.recall(1)->isEnabled());
}

NORVIQUE_WINDOW_TEST_MAIN(FollowedFilesTest)
#include "followed_files_test.moc"
