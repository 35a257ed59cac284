// The editor looked up on PATH and in the desktop entries; Windows always starts Notepad
// (windows_test.cpp).
#ifndef _WIN32
#include "text_editor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <utility>

#include "temp_folder.h"

namespace norvique {
namespace {

namespace fs = std::filesystem;

// Runs each test with PATH made of stand-in folders, and puts PATH back afterwards.
class TextEditor : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
        // The desktop's folders, all inside the test's folder (empty until a test fills them).
        for (const auto& [name, folder] : kDesktopFolders) {
            const char* value = std::getenv(name);
            // Values are appended in the order of kDesktopFolders; TearDown pairs them up again by
            // index alone.
            saved_desktop_.emplace_back(value != nullptr ? std::optional<std::string>(value)
                                                         : std::nullopt);
            ::setenv(name, file(folder).c_str(), 1);
        }
        ::unsetenv("XDG_CURRENT_DESKTOP");
    }
    void TearDown() override {
        ::setenv("PATH", saved_path_.c_str(), 1);
        // Counting over what was saved, not over the table, keeps the loop right even if SetUp
        // stopped before saving everything.
        for (std::size_t i = 0; i < saved_desktop_.size(); ++i) {
            if (saved_desktop_[i]) {
                ::setenv(kDesktopFolders[i].first, saved_desktop_[i]->c_str(), 1);
            } else {
                ::unsetenv(kDesktopFolders[i].first);
            }
        }
        TempFolderTest::TearDown();
    }

    // The names are relative to the test's folder. Tests put desktop entries under the two data
    // folders and lists of defaults under the config folders or a data folder's applications.
    // Pointing all four variables there keeps the machine's own settings out of the results.
    static constexpr std::pair<const char*, const char*> kDesktopFolders[] = {
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_CONFIG_DIRS", "etc-xdg"},
        {"XDG_DATA_HOME", "data"},
        {"XDG_DATA_DIRS", "usr-share"}};

    // A desktop entry `id` in `data_folder`/applications.
    fs::path entry(const std::string& data_folder, const std::string& id,
                   const std::string& lines) {
        // An `id` may contain a slash, as in kde/kate.desktop, which is why the parent folder is
        // created from the full path.
        const fs::path path = file(data_folder) / "applications" / id;
        fs::create_directories(path.parent_path());
        // `lines` goes in as it is, so each line in it needs its own newline.
        write(path, "[Desktop Entry]\nType=Application\nName=" + id + "\n" + lines);
        return path;
    }
    // Writes a list whose default for text/plain is `ids`, one or more entry names separated by
    // semicolons. The other group and the image/png line are decoys: a reader that ignores the
    // group or the type would pick other.desktop or viewer.desktop.
    void defaults(const std::string& list_path, const std::string& ids) {
        const fs::path path = file(list_path);
        fs::create_directories(path.parent_path());
        write(path, "[Added Associations]\ntext/plain=other.desktop;\n"
                    "[Default Applications]\nimage/png=viewer.desktop\ntext/plain=" +
                        ids + "\n");
    }

    // A stand-in program `name` in the folder `bin`; returns its path.
    fs::path stand_in(const std::string& bin, const std::string& name,
                      fs::perms perms = fs::perms::owner_all) {
        fs::create_directories(file(bin));
        const fs::path program = file(bin) / name;
        write(program, "#!/bin/sh\nexit 0\n");
        // The mode is set after writing and replaces the old one, so a caller can ask for a
        // program without the execute bit.
        fs::permissions(program, perms);
        return program;
    }
    // Replaces PATH as a whole rather than adding to it, so an editor installed on the machine
    // can't be found by accident.
    void use_path(const std::string& path) { ::setenv("PATH", path.c_str(), 1); }

    std::string saved_path_;
    // Same order and length as kDesktopFolders after SetUp; nullopt marks a variable that was
    // unset.
    std::vector<std::optional<std::string>> saved_desktop_;
};

// A folder on PATH that doesn't exist is passed over. The command holds the full path of the
// program found, while the file name stays as given.
TEST_F(TextEditor, NotepadIsStartedOnTheFileAlone) {
    const fs::path notepad = stand_in("bin", "notepad");
    use_path("/nonexistent:" + file("bin").string());
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"),
              (std::vector<std::string>{notepad.string(), "VARIABLES.TXT"}));
}

// gedit can hand the file to a window already open and return at once; --wait keeps the started
// process alive until the file is closed.
TEST_F(TextEditor, WithoutNotepadADesktopEditorIsAskedToWait) {
    const fs::path gedit = stand_in("bin", "gedit");
    use_path(file("bin").string());
    EXPECT_EQ(text_editor_command("JOURNALISATION.TXT"),
              (std::vector<std::string>{gedit.string(), "--wait", "JOURNALISATION.TXT"}));
}

// The search goes editor by editor, then folder by folder: gedit in the first folder must not win
// over notepad in the second.
TEST_F(TextEditor, NotepadWinsWhereverItStandsOnPath) {
    stand_in("first", "gedit");
    const fs::path notepad = stand_in("second", "notepad");
    use_path(file("first").string() + ":" + file("second").string());
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"),
              (std::vector<std::string>{notepad.string(), "VARIABLES.TXT"}));
}

// The notepad file has no execute bit, and gedit is a folder, which does have one, so checking the
// permission alone would accept it. The empty item between the two colons must not end the search
// before kate is reached.
TEST_F(TextEditor, WhatCannotBeRunIsPassedOver) {
    stand_in("bin", "notepad", fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(file("bin") / "gedit");
    const fs::path kate = stand_in("other", "kate");
    use_path(file("bin").string() + "::" + file("other").string());
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"),
              (std::vector<std::string>{kate.string(), "--block", "VARIABLES.TXT"}));
}

// nano is runnable but isn't among the editors looked for, so its presence changes nothing. An
// empty PATH gives the same nullopt, not an error.
TEST_F(TextEditor, NoKnownEditorGivesNothing) {
    stand_in("bin", "nano");
    use_path(file("bin").string());
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"), std::nullopt);
    use_path("");
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"), std::nullopt);
}

// --- the desktop's default application ------------------------------------------------

TEST_F(TextEditor, DefaultApplicationFollowsTheOrderOfTheMimeappsLists) {
    // The entries are split between the data home and the shared data folder, so the returned path
    // also proves in which folder an entry was found.
    entry("usr-share", "system.desktop", "Exec=system %F\n");
    entry("data", "mine.desktop", "Exec=mine %F\n");
    entry("usr-share", "gnome.desktop", "Exec=gnome %F\n");
    // Least important first; each step adds a list that must win over all before it.
    defaults("usr-share/applications/mimeapps.list", "system.desktop");
    EXPECT_EQ(default_application_entry("text/plain"),
              (file("usr-share") / "applications/system.desktop").string());
    defaults("etc-xdg/mimeapps.list", "mine.desktop");
    EXPECT_EQ(default_application_entry("text/plain"),
              (file("data") / "applications/mine.desktop").string());
    // missing.desktop has no entry file, so the next name in the same list is taken. The result,
    // system.desktop, differs from the mine.desktop of the step before, which shows that the new
    // list was read.
    defaults("config/mimeapps.list", "missing.desktop;system.desktop");
    EXPECT_EQ(default_application_entry("text/plain"),
              (file("usr-share") / "applications/system.desktop").string());
    // With XDG_CURRENT_DESKTOP unset, a list named after a desktop counts for nothing, so the
    // answer stays the same.
    defaults("config/gnome-mimeapps.list", "gnome.desktop");
    EXPECT_EQ(default_application_entry("text/plain"),
              (file("usr-share") / "applications/system.desktop").string());
    ::setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
    // The variable holds several names separated by colons. No list exists for ubuntu, and GNOME
    // is matched in lower case to gnome-mimeapps.list, which then wins over the plain list beside
    // it.
    EXPECT_EQ(default_application_entry("text/plain"),
              (file("usr-share") / "applications/gnome.desktop").string());
    // None of the lists has a line for text/html, and the default for text/plain must not stand in
    // for it.
    EXPECT_EQ(default_application_entry("text/html"), std::nullopt);
}

TEST_F(TextEditor, DefaultEntriesThatCannotServeArePassedOver) {
    entry("usr-share", "hidden.desktop", "Exec=hidden %f\nHidden=true\n");
    entry("usr-share", "absent.desktop", "Exec=absent %f\nTryExec=no-such-program\n");
    entry("usr-share", "noexec.desktop", "Name=x\n");
    entry("usr-share", "kde/kate.desktop", "Exec=kate %U\n");
    defaults("config/mimeapps.list",
             "hidden.desktop;absent.desktop;noexec.desktop;kde-kate.desktop;");
    EXPECT_EQ(default_application_entry("text/plain"),
              (file("usr-share") / "applications/kde/kate.desktop").string());
}

TEST_F(TextEditor, ExecLinesBecomeArgumentLists) {
    // The blank in the path shows that the file is put in after the line is split, and so stays
    // one argument.
    const std::string f = "/tmp/a b/VARIABLES.TXT";
    // Any of %f, %F, %u and %U gives the plain path, and only the first of them counts: "--file=%f
    // %F" yields one argument, not two. Without a file code the path goes at the end. %i, %c and
    // %k vanish, and %% becomes a percent sign. In the sh row, the value's escapes first turn the
    // double backslash into one, then the quoting rules turn \$ into $, leaving echo $HOME\x. A
    // blank line, a lone %i or an unclosed quote gives nullopt.
    const struct {
        const char* exec;
        std::optional<std::vector<std::string>> arguments;
    } cases[] = {
        {"gnome-text-editor %U", std::vector<std::string>{"gnome-text-editor", f}},
        {"gedit %F --new-window", std::vector<std::string>{"gedit", f, "--new-window"}},
        {"mousepad %u", std::vector<std::string>{"mousepad", f}},
        {"editor", std::vector<std::string>{"editor", f}},
        {"editor --file=%f %F", std::vector<std::string>{"editor", "--file=" + f}},
        {"kate -b %U %i %c %k", std::vector<std::string>{"kate", "-b", f}},
        {"\"/opt/my editor/run\" --title \"50%% \\\"done\\\"\" %f",
         std::vector<std::string>{"/opt/my editor/run", "--title", "50% \"done\"", f}},
        {"sh -c \"echo \\$HOME\\\\x\" %f",
         std::vector<std::string>{"sh", "-c", "echo $HOME\\x", f}},
        // The value's escapes come first: \s is a blank, which then separates arguments.
        {"a\\sb  %f", std::vector<std::string>{"a", "b", f}},
        {"   ", std::nullopt},
        {"%i", std::nullopt},
        {"\"unclosed %f", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exec_arguments(c.exec, f), c.arguments) << c.exec;
    }
}

// Both known editors are on PATH from the start, so removing one program at a time uncovers the
// next choice: notepad, then the default application, then gedit.
TEST_F(TextEditor, TheDefaultApplicationComesAfterNotepadAndBeforeTheKnownEditors) {
    const fs::path notepad = stand_in("bin", "notepad");
    stand_in("bin", "gedit");
    const fs::path editor = stand_in("bin", "gnome-text-editor");
    entry("usr-share", "org.gnome.TextEditor.desktop", "Exec=gnome-text-editor %U\n");
    defaults("config/mimeapps.list", "org.gnome.TextEditor.desktop");
    use_path(file("bin").string());
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"),
              (std::vector<std::string>{notepad.string(), "VARIABLES.TXT"}));
    // The entry gives a bare program name, but the command expected next holds the full path found
    // on PATH, with the option for waiting placed before the file.
    fs::remove(notepad);
    // A known editor started from its entry is still told to wait.
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"),
              (std::vector<std::string>{editor.string(), "--standalone", "VARIABLES.TXT"}));
    // An entry whose program is not installed gives way to the known editors.
    fs::remove(editor);
    EXPECT_EQ(
        text_editor_command("VARIABLES.TXT"),
        (std::vector<std::string>{(file("bin") / "gedit").string(), "--wait", "VARIABLES.TXT"}));
}

// With PATH empty, only the absolute path in the Exec line can lead to the program. Its own option
// is kept and none is added, since the program isn't one whose waiting option is known. The list
// here lies in the data home's applications folder.
TEST_F(TextEditor, AnUnknownDefaultApplicationIsStartedAsItsEntrySays) {
    const fs::path program = stand_in("tools", "my-editor");
    entry("data", "my.desktop", "Exec=" + program.string() + " --wait-here %f\n");
    defaults("data/applications/mimeapps.list", "my.desktop");
    use_path("");
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"),
              (std::vector<std::string>{program.string(), "--wait-here", "VARIABLES.TXT"}));
}

// --- editors that run in a terminal ---------------------------------------------------

// vim as the default editor: its entry asks for a terminal, which must last until vim ends.
class TerminalEditor : public TextEditor {
protected:
    void SetUp() override {
        TextEditor::SetUp();
        vim_ = stand_in("bin", "vim");
        entry("usr-share", "vim.desktop", "Exec=vim %F\nTerminal=true\n");
        entry("usr-share", "mousepad.desktop", "Exec=mousepad %U\n");
        folder_path_ = fs::current_path();
        fs::current_path(file(""));
    }
    void TearDown() override {
        // The process leaves the test's folder before the base classes tear it down, and later
        // tests start from the folder they expect.
        fs::current_path(folder_path_);
        TextEditor::TearDown();
    }
    // The command that starts vim on the file, in a terminal `terminal` with its options.
    std::vector<std::string> in_terminal(const fs::path& terminal,
                                         std::vector<std::string> options) const {
        // The order is terminal, its options, vim, file. The options must end with the one that
        // introduces a command, such as -e or --, or the terminal would take vim as an argument of
        // its own.
        std::vector<std::string> line{terminal.string()};
        line.insert(line.end(), options.begin(), options.end());
        line.push_back(vim_.string());
        // The file is expected with its absolute path here, while editors started without a
        // terminal get the name as given.
        line.push_back((fs::current_path() / "VARIABLES.TXT").string());
        return line;
    }

    fs::path vim_;
    fs::path folder_path_;
};

TEST_F(TerminalEditor, RunsInTheSystemTerminalInItsWaitingForm) {
    defaults("config/mimeapps.list", "vim.desktop");
    // x-terminal-emulator is a link to the terminal chosen on the system; a wrapper stands
    // for the terminal beside it, whose own waiting form is used.
    const fs::path xterm = stand_in("alternatives", "xterm");
    // This has to stand in the same folder as the wrapper, because the expected command names the
    // real terminal found beside it.
    const fs::path gnome = stand_in("alternatives", "gnome-terminal");
    const fs::path wrapper = stand_in("alternatives", "gnome-terminal.wrapper");
    const fs::path unknown = stand_in("alternatives", "my-terminal");
    fs::create_directories(file("links"));
    const fs::path link = file("links") / "x-terminal-emulator";
    // The alternatives folder is left off PATH, so the terminals in it can be reached only through
    // the link.
    use_path(file("bin").string() + ":" + file("links").string());
    // A known target is started by its own path, with its own options. For the wrapper that is
    // gnome-terminal with --wait and --, not the wrapper itself. An unknown target is started
    // through the link with the plain -e form.
    const struct {
        fs::path target;
        std::vector<std::string> expected;
    } cases[] = {
        {xterm, in_terminal(xterm, {"-e"})},
        {wrapper, in_terminal(gnome, {"--wait", "--"})},
        {unknown, in_terminal(link, {"-e"})},
    };
    for (const auto& c : cases) {
        // create_symlink fails if the name already exists, so the link of the round before goes
        // first. In the first round there is none, and remove simply returns false.
        fs::remove(link);
        fs::create_symlink(c.target, link);
        EXPECT_EQ(text_editor_command("VARIABLES.TXT"), c.expected) << c.target;
    }
}

// Without a desktop name, konsole comes before xterm. With GNOME as the desktop, gnome-terminal
// wins although konsole is still on PATH. Once both are gone, xterm serves as the last one
// present.
TEST_F(TerminalEditor, WithoutTheSystemTerminalTheDesktopsOwnOrAKnownOneServes) {
    defaults("config/mimeapps.list", "vim.desktop");
    const fs::path konsole = stand_in("bin", "konsole");
    const fs::path xterm = stand_in("bin", "xterm");
    use_path(file("bin").string());
    // --nofork keeps konsole in the started process, so that its end can be waited for.
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"), in_terminal(konsole, {"--nofork", "-e"}));
    const fs::path gnome = stand_in("bin", "gnome-terminal");
    ::setenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME", 1);
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"), in_terminal(gnome, {"--wait", "--"}));
    fs::remove(konsole);
    fs::remove(gnome);
    ::unsetenv("XDG_CURRENT_DESKTOP");
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"), in_terminal(xterm, {"-e"}));
}

// vim is first in the list and installed, but with no terminal on PATH it can't be shown, so the
// next default, mousepad, is taken. Its --disable-server keeps it from passing the file to an
// instance already running.
TEST_F(TerminalEditor, WithNoTerminalTheNextEditorIsTakenOrNone) {
    const fs::path mousepad = stand_in("bin", "mousepad");
    defaults("config/mimeapps.list", "vim.desktop;mousepad.desktop");
    use_path(file("bin").string());
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"),
              (std::vector<std::string>{mousepad.string(), "--disable-server", "VARIABLES.TXT"}));
    // Nothing else: no editor at all, which the window says in red.
    fs::remove(mousepad);
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"), std::nullopt);
    // An entry that needs no terminal is never put in one.
    stand_in("bin", "xterm");
    // An xterm is now on PATH, so a terminal could be used, yet gvim must start directly because
    // its entry says Terminal=false. The added --nofork goes right after the program, before the
    // entry's own -f.
    const fs::path gvim = stand_in("bin", "gvim");
    entry("usr-share", "gvim.desktop", "Exec=gvim -f %F\nTerminal=false\n");
    defaults("config/mimeapps.list", "gvim.desktop;vim.desktop");
    EXPECT_EQ(text_editor_command("VARIABLES.TXT"),
              (std::vector<std::string>{gvim.string(), "--nofork", "-f", "VARIABLES.TXT"}));
}

} // namespace
} // namespace norvique
#endif
