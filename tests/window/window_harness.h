#pragma once
// What every window test stands on: a fresh working folder with a stand-in text editor
// first on PATH, the real window built in it, its controls found by object name, and
// ways to type, read the result label and read the marks as a user would see them.

#include <clocale>
#include <iterator>
#include <memory>

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "session_view.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace norvique {
class MainWindow;
}

namespace window_test {

// The six lines a new definitions file holds, each ended by a line feed.
QByteArray default_definitions();

// Lines as the program writes them to the journal and the memory file, and to a new
// definitions file (all ASCII): the given UTF-8 text in the system's text encoding, each
// line feed turned into the platform's line end (a carriage return and a line feed on
// Windows).
QByteArray as_written(const QByteArray& lines);

// A fresh folder made the working folder, and the stand-in editor "notepad" first on PATH
// (on Windows, the window starts the system folder's notepad.exe, which the tests' Wine
// prefix has as a stand-in told its folder through NORVIQUE_TEST_EDITOR_CONTROL; there
// replace_editor does not change the editor started).
// The editor records each run (its arguments, whether each named file existed), waits a
// little, then appends or writes what the test asked, and records that it has finished.
class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    bool ready() const { return ready_; }

    // Files of the working folder.
    QString path(const QString& name) const;
    void write(const QString& name, const QByteArray& bytes) const;
    QByteArray read(const QString& name) const;
    bool exists(const QString& name) const;
    bool is_folder(const QString& name) const;
    void make_folder(const QString& name) const;

    // What the stand-in editor does on its next runs to the file it is given.
    void editor_appends(const QByteArray& bytes) const;
    void editor_writes(const QByteArray& bytes) const;
    // Replaces the stand-in editor by another script; an empty one removes it, and then
    // PATH holds only its folder and the desktop's folders are empty, so that no editor is
    // found at all.
    void replace_editor(const QByteArray& script);
    // One line per event: "args: ...", "present: NAME" or "absent: NAME", "done".
    QStringList editor_log() const;

    // Where the desktop's default applications are looked up.
    static constexpr const char* kDesktopFolders[] = {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS",
                                                      "XDG_DATA_HOME", "XDG_DATA_DIRS"};

private:
    QTemporaryDir root_;
    QString previous_folder_;
    QByteArray previous_path_;
    QByteArray previous_desktop_folders_[std::size(kDesktopFolders)];
    bool ready_ = false;
};

// The window as the program shows it, built in the current working folder; its boxes
// start as `options` say.
class Window {
public:
    explicit Window(const norvique::SessionOptions& options = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    norvique::MainWindow& root() { return *root_; }

    QPlainTextEdit* field() const;
    QLabel* label() const;
    QPushButton* button(const char* name) const;
    QPushButton* memo(int slot) const;
    QPushButton* recall(int slot) const;
    QLabel* slot_label(int slot) const;
    QCheckBox* box(const char* name) const;
    QComboBox* list(const char* name) const;
    QLabel* link() const;

    // Key presses into the formula field: ASCII through QTest, every other character as a
    // key event carrying its text; "\n" is the Return key.
    void type(const QString& text) const;
    // Presses one key with its text (empty for Shift, arrows...).
    void press_key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                   const QString& text = QString()) const;
    // "RAZ formule", the text typed, then "Evaluer".
    void evaluate(const QString& formula) const;
    // Puts a text in the field without any key press, the cursor at its end, so that what
    // the key reaction would change is left to the command that follows.
    void set_formula(const QString& text) const;
    void click(const char* name) const;

    QString label_text() const;
    QColor label_colour() const;
    bool enabled(const char* name) const;
    // The five store buttons, all enabled, all disabled, or mixed (a fault of its own).
    enum class Stores { enabled, disabled, mixed };
    Stores stores() const;

    // The field's document positions whose characters carry the error mark (yellow
    // background, red text), ascending.
    QList<int> marks() const;
    QString field_text() const;
    int cursor_position() const;

    QStringList entries(const char* list_name) const;
    // Chooses the entry at `row` as a user does: opens the drop-down, moves with the arrow
    // keys from the entry shown, and presses Return.
    void choose(const char* list_name, int row) const;

    bool keeps_above() const;

private:
    template <class T> T* find(const QString& name) const;

    std::unique_ptr<norvique::MainWindow> root_;
};

// What the window looked like the first time events ran after it was armed. The commands
// that run the editor let pending events through just before they start it and block
// (so the window system learns that keep-above is off); armed right before the button's
// click, this sees the window in that moment, and whether the editor had already run.
class EditorMoment {
public:
    EditorMoment(const Window& window, const Workspace& files);
    ~EditorMoment();
    EditorMoment(const EditorMoment&) = delete;
    EditorMoment& operator=(const EditorMoment&) = delete;

    bool seen = false;
    bool keeps_above = false;
    bool editor_had_run = false;

private:
    std::unique_ptr<QObject> context_;
};

// The result label's two text colours (their contrast is checked on their own).
inline const QColor kRed(0xB0, 0x00, 0x00);
inline const QColor kBlack(Qt::black);

} // namespace window_test

// Like QTEST_MAIN, with the locale taken from the environment as the program does (the
// journal and the memory file use its encoding), on the offscreen platform unless told.
#define NORVIQUE_WINDOW_TEST_MAIN(TestClass)                                                       \
    int main(int argc, char** argv) {                                                              \
        std::setlocale(LC_ALL, "");                                                                \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {                                      \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        }                                                                                          \
        QApplication application(argc, argv);                                                      \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

namespace window_test {

// The members every test class holds: a workspace made in init(), a window opened by the
// test once the files it needs are in place, both gone in cleanup().
class WindowTestCase : public QObject {
protected:
    void make_workspace() {
        files = std::make_unique<Workspace>();
        QVERIFY2(files->ready(), "no fresh working folder");
    }
    void drop_workspace() {
        window.reset();
        files.reset();
    }
    Window& open(const norvique::SessionOptions& options = {}) {
        window = std::make_unique<Window>(options);
        return *window;
    }

    std::unique_ptr<Workspace> files;
    std::unique_ptr<Window> window;
};

} // namespace window_test
