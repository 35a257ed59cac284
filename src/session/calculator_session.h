#pragma once
// The calculator's state and commands, without a window: what a press of each button, a
// key press, a list choice or an option change does, as data in and data out. The window
// forwards its events here and renders view() and the effects each command returns; the
// tests drive it headless.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "desktop.h"
#include "result_text.h"
#include "session_view.h"

namespace norvique {

// Where the three files are.
struct SessionFiles {
    std::filesystem::path definitions;
    std::filesystem::path journal;
    std::filesystem::path memory;
};

// The three files of the working folder, by their own names.
SessionFiles working_folder_files();

class CalculatorSession {
public:
    // `options` are those the boxes start with.
    explicit CalculatorSession(Desktop& desktop, SessionFiles files = working_folder_files(),
                               SessionOptions options = {});
    ~CalculatorSession();
    CalculatorSession(const CalculatorSession&) = delete;
    CalculatorSession& operator=(const CalculatorSession&) = delete;

    // Everything the window shows, the four options among it.
    const SessionView& view() const;
    // The two remembered results, as their canonical text; nullopt while unset.
    std::optional<std::string> result_stored_text() const;
    std::optional<std::string> last_valid_result_text() const;

    // Every command returns what the window does beyond rendering the view. The commands on
    // the formula are told how they were asked for: after a click the field takes the
    // focus, so that typing goes on there.

    // Start-up, the whole of it: both lists from the definitions file, the slots from the
    // memory file (created empty when absent; the label says in red when it can be neither
    // read nor created), then the keep-above attribute as the option says (off, and the
    // option with it, where the desktop refuses it).
    CommandEffects start();

    // "Evaluer" on the field's whole text; the marks come back in the effects.
    CommandEffects evaluate_expression(std::string_view field_text, CommandOrigin origin);
    // Any key pressed in the field, before it acts.
    CommandEffects clear_result_on_change();
    // A command that could not end (the program ran out of memory): shown like a failure.
    CommandEffects report_failure(std::string_view description);

    // The field commands.
    CommandEffects reuse_result(const FieldState& field, CommandOrigin origin);
    CommandEffects insert_last_result(const FieldState& field, CommandOrigin origin);
    CommandEffects clear_formula(const FieldState& field, CommandOrigin origin);

    // The four options; each runs what follows its change.
    CommandEffects set_two_decimals(bool on);
    CommandEffects set_thousand_separator(bool on);
    CommandEffects set_stay_on_top(bool on);
    CommandEffects set_logging(bool on);

    // The clipboard text of the shown result.
    CommandEffects copy_to_clipboard() const;

    // The journal.
    CommandEffects clear_log();
    CommandEffects view_log();

    // The memory slots, `slot` from 1 to 5.
    CommandEffects save_to_memory(int slot);
    CommandEffects recall_from_memory(int slot, const FieldState& field, CommandOrigin origin);
    CommandEffects clear_memory();

    // The definitions: the editing command (no editor when the file is absent and cannot
    // be created: the label says why) and a choice in either list.
    CommandEffects edit_variables();
    CommandEffects choose_entry(std::string_view entry, const FieldState& field,
                                CommandOrigin origin);

    // The lists and the slots follow their files while the window runs: a change made by
    // another window, a script or an editor that returned at once shows without a command.
    // Descriptors that become readable when one of the two files may have changed, to be
    // asked again after each follow_files(); none where changes cannot be seen, and then the
    // window calls follow_files() now and then.
    std::vector<int> file_change_handles() const;
    // Reads again whichever of the two files may have changed: the lists take the file's
    // entries when they differ from those shown, the slot labels and recall buttons the
    // file's slots. No other part of the view changes. Nothing is read while the editor
    // runs: what changed then is taken when it has closed.
    CommandEffects follow_files();
    // While a command waits for the editor (the window's events run meanwhile).
    bool editor_running() const;

private:
    struct State;

    // The window's keep-above attribute as stay_on_top says.
    void apply_keep_above();
    // The stored result shown again under the display options.
    void update_display();
    void show_error(std::string text);
    void show_result_failure(std::string text);
    void update_insert_button_state();
    void refresh_lists();
    // The lists from the file, taken when they differ from those shown.
    void refresh_lists_if_new();
    void show_lists(EntryList functions, EntryList variables);
    void follow_memory();
    void show_slot(int slot, const std::optional<std::string>& text);
    // Runs the editor on `file` and waits for it; true when it returned at once, as an
    // editor does that hands the file to a window of its that was already open.
    bool run_editor(const std::filesystem::path& file);
    // Keep-above again after the editor, at once or when the user comes back.
    void restore_keep_above(bool editor_returned_at_once, const std::filesystem::path& file);
    FieldEdit insertion(const FieldState& field, std::string_view text) const;

    Desktop& desktop_;
    SessionFiles files_;
    SessionView view_;
    std::unique_ptr<State> state_;
};

} // namespace norvique
