#pragma once
// Drives a CalculatorSession the way the window does, headless: a formula field kept as
// (text, cursor) that takes every field edit the commands return, a fake desktop that
// records what the session asks of it, and the three files in a fresh folder. A stand-in
// "notepad" heads PATH, so the session finds an editor; the fake desktop does the
// editing itself instead of running it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "calculator_session.h"
#include "files.h"
#include "temp_folder.h"
#include "text.h"

namespace norvique {

// A name for a call or a step; appends, as operator+ on a literal draws a false -Wrestrict from
// g++ 12.
inline std::string named(std::string_view what, std::string_view detail) {
    return std::string(what).append(detail);
}

// `text` with each "\n" made the platform's line end: what the program writes for lines
// it writes itself (the journal, the memory file).
inline std::string in_platform_lines(std::string_view text) {
    std::string lines;
    for (const char c : text) {
        if (c == '\n') {
            lines += platform_line_end();
        } else {
            lines += c;
        }
    }
    return lines;
}

class FakeDesktop : public Desktop {
public:
    // "keep-above on", "keep-above off", or "edit " and the file's name, in call order.
    std::vector<std::string> calls;
    // Every command handed to run_and_wait, whole.
    std::vector<std::vector<std::string>> commands;
    // What the "editor" does to the files before it returns.
    std::function<void()> editing;
    bool starts = true;  // false: the editor cannot be started
    std::string refusal; // why no window can stay above the others; empty: one can

    // How long the "editor" stays open, as the session's clock sees it: long enough for a
    // person to edit, unless a test says it returns at once.
    std::chrono::milliseconds editor_time{std::chrono::minutes(1)};
    std::chrono::steady_clock::time_point clock{};

    void set_keep_above(bool on) override {
        calls.push_back(on ? "keep-above on" : "keep-above off");
    }

    std::string keep_above_refusal() const override { return refusal; }

    void set_keep_above_when_activated() override {
        calls.push_back("keep-above on when activated");
    }

    std::chrono::steady_clock::time_point now() const override { return clock; }

    bool run_and_wait(const std::vector<std::string>& command) override {
        clock += editor_time;
        commands.push_back(command);
        calls.push_back(named("edit ", std::filesystem::path(command.back()).filename().string()));
        if (starts && editing) {
            editing();
        }
        return starts;
    }
};

class SessionDriver;

// One user action: its name for the failure messages, and what it does.
struct Step {
    std::string name;
    std::function<CommandEffects(SessionDriver&)> act;
};

class SessionDriver {
public:
    SessionDriver(Desktop& desktop, SessionFiles files, SessionOptions options = {})
        : session(desktop, std::move(files), options) {
        // What the window does once it is built.
        run({"start", [](SessionDriver& d) { return d.session.start(); }});
    }

    void run(const Step& step) {
        const std::uint64_t lists_before = session.view().lists_version;
        last = step.act(*this);
        lists_renewed = session.view().lists_version != lists_before;
        if (last.field_edit) {
            field = apply_field_edit(field, *last.field_edit);
        }
    }
    void run(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            run(step);
        }
    }

    CalculatorSession session;
    FieldState field;
    CommandEffects last;        // the effects of the last step
    bool lists_renewed = false; // the last step took the lists anew (their version moved)
    // How the field commands are asked for: by a click, unless a test says otherwise.
    CommandOrigin origin = CommandOrigin::pointer;
};

// --- the steps ------------------------------------------------------------------------

// The field takes `text`, cursor at its end, without a key press (as a paste with the
// mouse does), so that the buttons a key press disables keep their states.
inline Step put(std::string text) {
    return {named("put \"", text).append("\""), [text](SessionDriver& d) {
                d.field = {text, code_point_count(text)};
                return CommandEffects{};
            }};
}
// Moves the cursor with the mouse.
inline Step cursor_at(std::size_t position) {
    return {named("cursor at ", std::to_string(position)), [position](SessionDriver& d) {
                d.field.cursor = position;
                return CommandEffects{};
            }};
}
inline Step press_evaluate() {
    return {"Evaluer",
            [](SessionDriver& d) { return d.session.evaluate_expression(d.field.text, d.origin); }};
}
// The formula put in the field, then "Evaluer".
inline Step evaluate(std::string text) {
    return {named("evaluate \"", text).append("\""), [text](SessionDriver& d) {
                d.field = {text, code_point_count(text)};
                return d.session.evaluate_expression(text, d.origin);
            }};
}
// A key that changes no text (Shift, an arrow).
inline Step key() {
    return {"key", [](SessionDriver& d) { return d.session.clear_result_on_change(); }};
}
inline Step reuse() {
    return {"reuse", [](SessionDriver& d) { return d.session.reuse_result(d.field, d.origin); }};
}
inline Step insert_last() {
    return {"insert last",
            [](SessionDriver& d) { return d.session.insert_last_result(d.field, d.origin); }};
}
inline Step clear_formula() {
    return {"RAZ formule",
            [](SessionDriver& d) { return d.session.clear_formula(d.field, d.origin); }};
}
inline Step store(int slot) {
    return {named("M", std::to_string(slot)),
            [slot](SessionDriver& d) { return d.session.save_to_memory(slot); }};
}
inline Step recall(int slot) {
    return {named("RM", std::to_string(slot)), [slot](SessionDriver& d) {
                return d.session.recall_from_memory(slot, d.field, d.origin);
            }};
}
inline Step clear_slots() {
    return {"RAZ M", [](SessionDriver& d) { return d.session.clear_memory(); }};
}
inline Step choose(std::string entry) {
    return {named("choose ", entry),
            [entry](SessionDriver& d) { return d.session.choose_entry(entry, d.field, d.origin); }};
}
inline Step edit_definitions() {
    return {"edit definitions", [](SessionDriver& d) { return d.session.edit_variables(); }};
}
inline Step view_journal() {
    return {"view journal", [](SessionDriver& d) { return d.session.view_log(); }};
}
inline Step clear_journal() {
    return {"clear journal", [](SessionDriver& d) { return d.session.clear_log(); }};
}
inline Step two_decimals(bool on) {
    return {std::string("two decimals ") + (on ? "on" : "off"),
            [on](SessionDriver& d) { return d.session.set_two_decimals(on); }};
}
inline Step separator(bool on) {
    return {std::string("separator ") + (on ? "on" : "off"),
            [on](SessionDriver& d) { return d.session.set_thousand_separator(on); }};
}
inline Step logging(bool on) {
    return {std::string("logging ") + (on ? "on" : "off"),
            [on](SessionDriver& d) { return d.session.set_logging(on); }};
}
inline Step on_top(bool on) {
    return {std::string("stay on top ") + (on ? "on" : "off"),
            [on](SessionDriver& d) { return d.session.set_stay_on_top(on); }};
}
inline Step copy() {
    return {"copy", [](SessionDriver& d) { return d.session.copy_to_clipboard(); }};
}

inline std::string trace_of(const std::vector<Step>& before, const Step& command) {
    std::string text;
    for (const Step& step : before) {
        text += step.name + ", ";
    }
    return text + "then " + command.name;
}

// --- what the window shows ------------------------------------------------------------

// The label, the three button states and the two remembered results (canonical texts).
// The label's colours by name, and the one message every field command can give.
inline constexpr LabelRole kBlack = LabelRole::result;
inline constexpr LabelRole kRed = LabelRole::error;
inline const std::string kEmptyFormula = "Formule non renseignée";

struct Shown {
    std::string label;
    std::optional<LabelRole> role;
    bool copy = false;
    bool store = false;
    bool insert = false;
    std::optional<std::string> result_stored;
    std::optional<std::string> last_valid;

    friend bool operator==(const Shown&, const Shown&) = default;
};

inline Shown shown(const CalculatorSession& session) {
    const SessionView& view = session.view();
    return {view.label_text,
            view.label_role,
            view.copy_enabled,
            view.store_enabled,
            view.insert_enabled,
            session.result_stored_text(),
            session.last_valid_result_text()};
}

inline std::ostream& operator<<(std::ostream& out, const std::optional<LabelRole>& role) {
    if (!role) {
        return out << "no colour";
    }
    return out << (*role == LabelRole::result ? "black" : "red");
}

inline std::ostream& operator<<(std::ostream& out, const Shown& s) {
    auto text = [](const std::optional<std::string>& t) { return t ? "\"" + *t + "\"" : "unset"; };
    return out << "{label \"" << s.label << "\", " << s.role << ", copy " << s.copy << ", store "
               << s.store << ", insert " << s.insert << ", result_stored " << text(s.result_stored)
               << ", last_valid " << text(s.last_valid) << "}";
}

inline std::ostream& operator<<(std::ostream& out, const FieldState& field) {
    return out << "{\"" << field.text << "\", cursor " << field.cursor << "}";
}

inline bool operator==(const FieldState& a, const FieldState& b) {
    return a.text == b.text && a.cursor == b.cursor;
}

// The slot labels' texts, "(Vide)" for an empty one, and which recall buttons are enabled.
struct Slots {
    std::vector<std::string> texts;
    std::vector<bool> held;
    friend bool operator==(const Slots&, const Slots&) = default;
};

inline Slots slots_of(const SessionView& view) {
    Slots out;
    for (const SlotView& slot : view.memory_slots) {
        out.texts.push_back(slot.text);
        out.held.push_back(slot.held);
    }
    return out;
}

inline std::ostream& operator<<(std::ostream& out, const Slots& s) {
    out << "{";
    for (std::size_t i = 0; i < s.texts.size(); ++i) {
        out << (i ? ", " : "") << "\"" << s.texts[i] << "\"" << (s.held[i] ? "" : " (RM off)");
    }
    return out << "}";
}

// --- the fixture ----------------------------------------------------------------------

// The three files in the test's own folder and a stand-in notepad first on PATH.
class SessionTest : public TempFolderTest {
protected:
    void SetUp() override {
        TempFolderTest::SetUp();
        const char* path = std::getenv("PATH");
        previous_path_ = path != nullptr ? std::optional<std::string>(path) : std::nullopt;
        bin_ = folder_ / "bin";
        std::filesystem::create_directory(bin_);
        notepad_ = bin_ / "notepad";
        write(notepad_, "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(notepad_, std::filesystem::perms::owner_all);
        set_path(bin_.string() + kPathSeparator + previous_path_.value_or("/usr/bin:/bin"));
        files_ = {file("VARIABLES.TXT"), file("JOURNALISATION.TXT"), file("MEMOIRE.TXT")};
    }
    void TearDown() override {
        driver_.reset();
        if (previous_path_) {
            set_path(*previous_path_);
        } else {
            set_path("");
        }
        TempFolderTest::TearDown();
    }

    // Only an empty folder on PATH: no editor can be found.
    // (On Windows the editor is Notepad, which is always there: no lookup on PATH.)
    void without_editor() { set_path((folder_ / "nothing-here").string()); }

    // The editor as the session names it: the stand-in found on PATH, or on Windows the
    // system folder's Notepad.
    std::string editor_program() const {
#ifdef _WIN32
        wchar_t folder[MAX_PATH];
        const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
        const std::u8string notepad =
            (std::filesystem::path(std::wstring(folder, length)) / L"notepad.exe").u8string();
        return std::string(notepad.begin(), notepad.end());
#else
        return notepad_.string();
#endif
    }

#ifdef _WIN32
    static constexpr const char* kPathSeparator = ";";
    static void set_path(const std::string& value) {
        ::_putenv_s("PATH", value.c_str());
    }
#else
    static constexpr const char* kPathSeparator = ":";
    static void set_path(const std::string& value) {
        if (value.empty()) {
            ::unsetenv("PATH");
        } else {
            ::setenv("PATH", value.c_str(), 1);
        }
    }
#endif

    // A new session over the folder's files, started as the window starts it; the boxes
    // start as `options` say.
    SessionDriver& start(const SessionOptions& options = {}) {
        driver_.reset();
        desktop_ = FakeDesktop();
        driver_ = std::make_unique<SessionDriver>(desktop_, files_, options);
        return *driver_;
    }

    // The same with none of the three files, for each row of a table.
    SessionDriver& fresh_start(const SessionOptions& options = {}) {
        driver_.reset();
        for (const auto& path : {files_.definitions, files_.journal, files_.memory}) {
            std::filesystem::remove_all(path);
        }
        return start(options);
    }

    // A fresh start, the steps before, then the command under test.
    SessionDriver& replay(const std::vector<Step>& before, const Step& command) {
        SessionDriver& driver = fresh_start();
        driver.run(before);
        driver.run(command);
        return driver;
    }

    // Writes the definitions file.
    Step definitions(std::string content) const {
        return {named("VARIABLES.TXT holds \"", content).append("\""),
                [path = files_.definitions, content](SessionDriver&) {
                    write(path, content);
                    return CommandEffects{};
                }};
    }

    SessionFiles files_;
    FakeDesktop desktop_;
    std::filesystem::path bin_;
    std::filesystem::path notepad_;
    std::unique_ptr<SessionDriver> driver_;

private:
    std::optional<std::string> previous_path_;
};

} // namespace norvique
