// The window while the text editor runs: it keeps running its events (it paints, answers
// the window manager) but takes no input and no command, says what it waits for, and is
// as it was once the editor has closed.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include "main_window.h"
#include "window_harness.h"

using namespace window_test;

namespace {

// An editor that lasts until the test lets it go: it writes "running" and waits for a file
// "release" beside it, then, a person's second later, appends a line to the file it was given.
QByteArray held_editor(const QString& control) {
    return QStringLiteral("#!/bin/sh\n"
                          "touch '%1/running'\n"
                          "i=0\n"
                          "while [ ! -e '%1/release' ] && [ $i -lt 600 ]; do\n"
                          "    sleep 0.05; i=$((i+1))\n"
                          "done\n"
                          "sleep 1\n"
                          "for last; do :; done\n"
                          "echo 'Ajout=1' >> \"$last\"\n")
        .arg(control)
        .toUtf8();
}

} // namespace

class EditorWaitTest : public WindowTestCase {
    Q_OBJECT

private slots:
    void init() { make_workspace(); }
    void cleanup() { drop_workspace(); }

    void window_runs_without_input_while_the_editor_runs_data();
    void window_runs_without_input_while_the_editor_runs();
    void an_editor_that_returns_at_once_leaves_the_window_behind_it();
};

void EditorWaitTest::window_runs_without_input_while_the_editor_runs_data() {
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("file");
    QTest::newRow("definitions") << QByteArray("edit_button") << QStringLiteral("VARIABLES.TXT");
    QTest::newRow("journal") << QByteArray("view_log_button")
                             << QStringLiteral("JOURNALISATION.TXT");
}

void EditorWaitTest::window_runs_without_input_while_the_editor_runs() {
    QFETCH(QByteArray, button);
    QFETCH(QString, file);
    const QString control = QDir(files->path(QString())).filePath(QStringLiteral("../bin"));
    files->replace_editor(held_editor(control));
    Window& w = open();
    w.evaluate(QStringLiteral("6*7"));
    const QString result = w.label_text();
    QCOMPARE(result, QStringLiteral("Résultat : 42.0"));
    w.button(button.constData())->setFocus();

    // Checked from inside the wait, once the editor runs; then the editor is let go.
    bool looked = false;
    QString waiting_text;
    bool any_control_enabled = true;
    QString field_after_keys;
    bool closed = true;
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (!QFile::exists(control + QStringLiteral("/running")) || looked) {
            return;
        }
        looked = true;
        waiting_text = w.label_text();
        any_control_enabled = false;
        for (const char* name : {"text_input", "eval_button", "copy_button", "edit_button",
                                 "view_log_button", "raz_memory_button"}) {
            any_control_enabled |= w.root().findChild<QWidget*>(name)->isEnabled();
        }
        any_control_enabled |= w.memo(2)->isEnabled() ||
                               w.box("topmost_checkbutton")->isEnabled() ||
                               w.list("variable_combobox")->isEnabled();
        // Keys as the window system delivers them: to the window, which hands them on.
        QTest::keyClick(w.root().windowHandle(), Qt::Key_9, Qt::NoModifier);
        QTest::keyClick(w.root().windowHandle(), Qt::Key_Return, Qt::NoModifier);
        QTest::mouseClick(w.button("raz_button"), Qt::LeftButton);
        w.button("eval_button")->click();
        field_after_keys = w.field_text();
        closed = w.root().close();
        QFile release(control + QStringLiteral("/release"));
        QVERIFY(release.open(QIODevice::WriteOnly));
    });
    look.start();
    // From the keyboard, as a keyboard user does: the focus stays on the button.
    QTest::keyClick(w.button(button.constData()), Qt::Key_Space);
    look.stop();

    QVERIFY2(looked, "no event ran while the editor ran");
    QCOMPARE(waiting_text, QStringLiteral("En attente de l'éditeur de texte (%1)…").arg(file));
    QVERIFY2(!any_control_enabled, "a control took input while the editor ran");
    QCOMPARE(field_after_keys, QStringLiteral("6*7"));
    QVERIFY2(!closed, "the window closed while the editor ran");
    QVERIFY(w.root().isVisible());

    // Afterwards: what the label showed, the states the commands left, the focus where it was.
    QCOMPARE(w.label_text(), result);
    QCOMPARE(w.label_colour(), kBlack);
    QVERIFY(w.enabled("copy_button"));
    QCOMPARE(w.stores(), Window::Stores::enabled);
    QVERIFY(w.field()->isEnabled());
    QCOMPARE(QApplication::focusWidget(), w.button(button.constData()));
    QCOMPARE(w.field_text(), QStringLiteral("6*7"));
    QVERIFY(files->read(file).endsWith("Ajout=1\n"));
}

// An editor that hands the file to a window of its already open returns at once: the
// window must not jump back in front of that editor's window, so it goes above the others
// again only once the user comes back to it; meanwhile the label says why.
void EditorWaitTest::an_editor_that_returns_at_once_leaves_the_window_behind_it() {
    files->replace_editor(QByteArrayLiteral("#!/bin/sh\nexit 0\n"));
    Window& w = open();
    const auto above = [&] { return w.root().windowFlags().testFlag(Qt::WindowStaysOnTopHint); };
    QVERIFY(above());
    w.button("edit_button")->click();
    QVERIFY2(!above(), "the window went above the editor that may still be open");
    QVERIFY2(w.label_text().contains(QStringLiteral("peut-être encore ouvert")),
             qPrintable(w.label_text()));
    // Another window's activation, then the window's own.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&w.root(), &deactivate);
    QVERIFY(!above());
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(&w.root(), &activate);
    QVERIFY2(above(), "the window did not go above the others when the user came back");

    // Or a click in the window, where the window manager left it active meanwhile.
    w.button("edit_button")->click();
    QVERIFY(!above());
    QTest::mouseClick(w.field()->viewport(), Qt::LeftButton);
    QVERIFY2(above(), "the window did not go above the others when the user clicked in it");

    // The user unchecks the option meanwhile: coming back does not put it on again.
    w.button("edit_button")->click();
    w.box("topmost_checkbutton")->click();
    QCoreApplication::sendEvent(&w.root(), &activate);
    QVERIFY(!above());
}

NORVIQUE_WINDOW_TEST_MAIN(EditorWaitTest)
#include "editor_wait_test.moc"
