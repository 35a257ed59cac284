/*
 * Gives the window tests a temporary working folder, a shell script in place of the text editor,
 * and a handle on the main window that works through object names. Workspace changes the current
 * folder and the environment of the whole process and restores them when destroyed, so it has to
 * exist before the Window that uses its files. Window sends events to the controls and reads them
 * back; EditorMoment notes the state of both at the next turn of the event loop. A control that
 * cannot be found ends the run through qFatal(), so callers use the returned pointers unchecked.
 */
#include "window_harness.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

#include "colours.h"
#include "main_window.h"

namespace window_test {

namespace {

// Folders under the temporary root: the working folder and the editor's own.
const QString kWork = QStringLiteral("work");
const QString kBin = QStringLiteral("bin");

QByteArray editor_script(const QString& control) {
    // The raw string has to begin with #! at once: after a line break the system would no longer
    // see the interpreter line.
    QByteArray script = R"(#!/bin/sh
# Stand-in for the text editor: records the run, then changes the file as asked.
control='@CONTROL@'
{
    printf 'args:'
    for a in "$@"; do printf ' %s' "$a"; done
    printf '\n'
    for a in "$@"; do
        if [ -e "$a" ]; then printf 'present: %s\n' "$a"; else printf 'absent: %s\n' "$a"; fi
    done
} >> "$control/editor.log"
# A window that did not wait would already have read the file again by now; and an
# editor gone within a second is taken for one that handed the file to a window of its.
sleep 1.2
for a in "$@"; do
    if [ -f "$control/append" ]; then cat "$control/append" >> "$a"; fi
    if [ -f "$control/write" ]; then cat "$control/write" > "$a"; fi
done
echo done >> "$control/editor.log"
)";
    // The path lands between single quotes in the script, so it may hold spaces but no single
    // quote.
    script.replace("@CONTROL@", control.toUtf8());
    return script;
}

bool write_bytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    // A short write counts as a failure, and so does the -1 that write() gives on an error.
    return file.write(bytes) == bytes.size();
}

bool is_error_mark(const QTextCharFormat& format) {
    // A format without a background still answers with a brush that has a colour, so the style is
    // checked before the colours.
    return format.background().style() != Qt::NoBrush &&
           format.background().color() == norvique::colours::mark_background &&
           format.foreground().color() == norvique::colours::mark_text;
}

} // namespace

// Covers the kinds of line the tests need: a comment, a percentage, a variable built on another,
// and functions with two parameters, with one, and calling another.
QByteArray default_definitions() {
    return "' Ce fichier contient les variables et fonctions\n"
           "TxTVA_TN=20%\n"
           "TxTVA_TR=TxTVA_TN/2\n"
           "Calcul_TTC[Base;Taux]=Base*(1+Taux)\n"
           "FonctionA[x]=x^2\n"
           "FonctionB[y]=FonctionA[y]+10\n";
}

QByteArray as_written(const QByteArray& lines) {
    QByteArray bytes = QString::fromUtf8(lines).toLocal8Bit();
#ifdef _WIN32
    // The input must use bare \n: a \r\n already there would become \r\r\n.
    bytes.replace('\n', "\r\n");
#endif
    return bytes;
}

// The old folder and PATH are saved before anything changes. A step that fails returns early, so
// ready_ takes its value only from the last one.
Workspace::Workspace() : previous_folder_(QDir::currentPath()), previous_path_(qgetenv("PATH")) {
    for (std::size_t i = 0; i < std::size(kDesktopFolders); ++i) {
        // An entry left null marks a variable that was not set, which the destructor then unsets
        // instead of setting it to nothing.
        if (qEnvironmentVariableIsSet(kDesktopFolders[i])) {
            previous_desktop_folders_[i] = qgetenv(kDesktopFolders[i]);
        }
    }
    if (!root_.isValid()) {
        return;
    }
    const QDir root(root_.path());
    if (!root.mkdir(kWork) || !root.mkdir(kBin)) {
        return;
    }
    const QString editor = root.filePath(kBin + QStringLiteral("/notepad"));
    if (!write_bytes(editor, editor_script(root.filePath(kBin))) ||
        !QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        return;
    }
    qputenv("PATH",
            root.filePath(kBin).toLocal8Bit() + QDir::listSeparator().toLatin1() + previous_path_);
    // The Windows build's stand-in, notepad.exe in the system folder of the tests' Wine
    // prefix, keeps its files here.
    qputenv("NORVIQUE_TEST_EDITOR_CONTROL",
            QDir::toNativeSeparators(root.filePath(kBin)).toLocal8Bit());
    ready_ = QDir::setCurrent(root.filePath(kWork));
}

// root_ is destroyed after this body and removes the folder. By then the process must have left it
// and the folder must be writable again.
Workspace::~Workspace() {
    QDir::setCurrent(previous_folder_);
    qputenv("PATH", previous_path_);
    qunsetenv("NORVIQUE_TEST_EDITOR_CONTROL");
    for (std::size_t i = 0; i < std::size(kDesktopFolders); ++i) {
        if (previous_desktop_folders_[i].isNull()) {
            qunsetenv(kDesktopFolders[i]);
        } else {
            qputenv(kDesktopFolders[i], previous_desktop_folders_[i]);
        }
    }
    // A test may have left a folder without write access behind.
    QFile::setPermissions(path(QString()), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// An empty name gives the working folder with a slash at its end; the destructor and editor_log()
// use that form.
QString Workspace::path(const QString& name) const {
    return QDir(root_.path()).filePath(kWork + QLatin1Char('/') + name);
}

void Workspace::write(const QString& name, const QByteArray& bytes) const {
    if (!write_bytes(path(name), bytes)) {
        qFatal("cannot write %s", qPrintable(path(name)));
    }
}

// A missing file and an empty one read the same; exists() tells them apart.
QByteArray Workspace::read(const QString& name) const {
    QFile file(path(name));
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return file.readAll();
}

// True for a folder too, hence is_folder().
bool Workspace::exists(const QString& name) const {
    return QFileInfo::exists(path(name));
}

bool Workspace::is_folder(const QString& name) const {
    return QFileInfo(path(name)).isDir();
}

void Workspace::make_folder(const QString& name) const {
    // mkpath() also succeeds when the folder is already there.
    if (!QDir().mkpath(path(name))) {
        qFatal("cannot make %s", qPrintable(path(name)));
    }
}

// Stays in force for later runs too, as the script reads this file each time and does not remove
// it.
void Workspace::editor_appends(const QByteArray& bytes) const {
    write_bytes(QDir(root_.path()).filePath(kBin + QStringLiteral("/append")), bytes);
}

// When both are set, this one wins: the script appends first and then overwrites the file.
void Workspace::editor_writes(const QByteArray& bytes) const {
    write_bytes(QDir(root_.path()).filePath(kBin + QStringLiteral("/write")), bytes);
}

void Workspace::replace_editor(const QByteArray& script) {
    const QString folder = QDir(root_.path()).filePath(kBin);
    const QString editor = folder + QStringLiteral("/notepad");
    QFile::remove(editor);
    if (script.isEmpty()) {
        qputenv("PATH", folder.toLocal8Bit());
        // Nor a default application of the desktop, whose entry may name a full path.
        for (const char* name : kDesktopFolders) {
            qputenv(name, folder.toLocal8Bit() + "/none");
        }
        return;
    }
    if (!write_bytes(editor, script) ||
        !QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        qFatal("cannot replace the editor");
    }
}

QStringList Workspace::editor_log() const {
    QFile file(QDir(root_.path()).filePath(kBin + QStringLiteral("/editor.log")));
    // An editor that has not run has left no log, and the empty list says so; EditorMoment relies
    // on this.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    QString log = QString::fromUtf8(file.readAll());
#ifdef _WIN32
    // Notepad is given full paths there: the runs read as on the other systems when they
    // named the files of the working folder.
    log.remove(QDir::toNativeSeparators(path(QString())), Qt::CaseInsensitive);
#endif
    // A finished run on an existing a.txt reads "args: a.txt", "present: a.txt", "done"; without
    // the last entry the editor is still open.
    return log.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

Window::Window(const norvique::SessionOptions& options)
    : root_(std::make_unique<norvique::MainWindow>(options)) {
    root_->show();
    if (!QTest::qWaitForWindowExposed(root_.get())) {
        qFatal("the window was never exposed");
    }
    // Qt reports a focus widget only in an active window, so activation comes before setFocus().
    root_->activateWindow();
    field()->setFocus();
}

// Defined here because unique_ptr needs the complete MainWindow type to delete it.
Window::~Window() = default;

template <class T> T* Window::find(const QString& name) const {
    // Searches all descendants by type and name together, so the right name on another class of
    // control is fatal too.
    T* control = root_->findChild<T*>(name);
    if (control == nullptr) {
        qFatal("no control named %s", qPrintable(name));
    }
    return control;
}

QPlainTextEdit* Window::field() const {
    return find<QPlainTextEdit>(QStringLiteral("text_input"));
}

QLabel* Window::label() const {
    return find<QLabel>(QStringLiteral("result_label"));
}

QPushButton* Window::button(const char* name) const {
    return find<QPushButton>(QLatin1String(name));
}

QPushButton* Window::memo(int slot) const {
    return find<QPushButton>(QStringLiteral("memo_button_%1").arg(slot));
}

QPushButton* Window::recall(int slot) const {
    return find<QPushButton>(QStringLiteral("recall_button_%1").arg(slot));
}

QLabel* Window::slot_label(int slot) const {
    return find<QLabel>(QStringLiteral("memory_label_%1").arg(slot));
}

QCheckBox* Window::box(const char* name) const {
    return find<QCheckBox>(QLatin1String(name));
}

QComboBox* Window::list(const char* name) const {
    return find<QComboBox>(QLatin1String(name));
}

QLabel* Window::link() const {
    return find<QLabel>(QStringLiteral("link_label"));
}

void Window::press_key(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) const {
    // Goes straight to the field, whatever has the focus.
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(field(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(field(), &release);
}

void Window::type(const QString& text) const {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(field(), Qt::Key_Return);
        } else if (c.unicode() >= 0x20 && c.unicode() < 0x7f) {
            QTest::keyClick(field(), static_cast<char>(c.unicode()));
        } else {
            // One character, also when it takes two UTF-16 units.
            const qsizetype units = c.isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            press_key(Qt::Key_unknown, Qt::NoModifier, text.mid(i, units));
            // A character such as U+1F600 takes two units: i moves on by one here and by one more
            // in the loop.
            i += units - 1;
        }
    }
}

void Window::evaluate(const QString& formula) const {
    // Clears the field first, so the result depends on `formula` alone.
    click("raz_button");
    type(formula);
    click("eval_button");
}

void Window::set_formula(const QString& text) const {
    field()->setPlainText(text);
    // setPlainText() leaves the cursor at the start, and later typing has to go on at the end. No
    // key event is sent, unlike in type().
    field()->moveCursor(QTextCursor::End);
}

void Window::click(const char* name) const {
    QTest::mouseClick(button(name), Qt::LeftButton);
}

QString Window::label_text() const {
    return label()->text();
}

QColor Window::label_colour() const {
    return label()->palette().color(QPalette::WindowText);
}

bool Window::enabled(const char* name) const {
    return button(name)->isEnabled();
}

Window::Stores Window::stores() const {
    int on = 0;
    for (int slot = 1; slot <= 5; ++slot) {
        on += memo(slot)->isEnabled() ? 1 : 0;
    }
    // One to four enabled buttons give mixed, so a half-updated set passes for neither state.
    return on == 5 ? Stores::enabled : on == 0 ? Stores::disabled : Stores::mixed;
}

QList<int> Window::marks() const {
    QList<int> positions;
    for (const QTextEdit::ExtraSelection& shown : field()->extraSelections()) {
        if (!is_error_mark(shown.format)) {
            continue;
        }
        // The end is exclusive: a selection from 2 to 3 gives position 2 alone.
        for (int p = shown.cursor.selectionStart(); p < shown.cursor.selectionEnd(); ++p) {
            positions << p;
        }
    }
    // Selections need not come in text order. A position under two marks stays in the list twice.
    std::sort(positions.begin(), positions.end());
    return positions;
}

QString Window::field_text() const {
    return field()->toPlainText();
}

int Window::cursor_position() const {
    return field()->textCursor().position();
}

QStringList Window::entries(const char* list_name) const {
    QComboBox* combo = list(list_name);
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) {
        texts << combo->itemText(i);
    }
    return texts;
}

void Window::choose(const char* list_name, int row) const {
    QComboBox* combo = list(list_name);
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QTRY_VERIFY(view->isVisible());
    const int from = view->currentIndex().row();
    // At most one of the two loops runs: from row 0 to 1 sends one Down, from 2 to 0 two Ups.
    for (int at = from; at < row; ++at) {
        QTest::keyClick(view, Qt::Key_Down);
    }
    for (int at = from; at > row; --at) {
        QTest::keyClick(view, Qt::Key_Up);
    }
    // Checked before Return, which would otherwise insert the wrong entry.
    QCOMPARE(view->currentIndex().row(), row);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!view->isVisible());
}

EditorMoment::EditorMoment(const Window& window, const Workspace& files)
    : context_(std::make_unique<QObject>()) {
    // Fires at the next turn of an event loop, so create it just before the command that opens the
    // editor. With context_ as receiver, destroying this object cancels a call still pending; the
    // window and the files must live until then.
    QTimer::singleShot(0, context_.get(), [this, &window, &files] {
        seen = true;
        keeps_above = window.keeps_above();
        editor_had_run = !files.editor_log().isEmpty();
    });
}

EditorMoment::~EditorMoment() = default;

bool Window::keeps_above() const {
    const QWindow* handle = root_->windowHandle();
    // There is no handle until the native window exists, and that counts as not above. The flag is
    // read from the native window's side, not from the check box.
    return handle != nullptr && handle->flags().testFlag(Qt::WindowStaysOnTopHint);
}

} // namespace window_test
