#include "calculator_session.h"

#include <chrono>

#include "change_watch.h"
#include "definitions_cache.h"
#include "definitions_file.h"
#include "error_marks.h"
#include "evaluation_pipeline.h"
#include "formula_error.h"
#include "journal.h"
#include "memory_file.h"
#include "result_text.h"
#include "text.h"
#include "text_editor.h"

namespace norvique {

namespace {

constexpr std::string_view kEmptySlot = "(Vide)";

// A command on the formula: after a click typing goes on in the field, where the command
// left the cursor. Pressed from the keyboard or by the accessibility layer, the focus stays
// on the control, so that Tab goes on to "Copier le résultat" and the memory with the
// result still shown.
CommandEffects field_command_effects(CommandOrigin origin) {
    CommandEffects effects;
    effects.focus_field = origin == CommandOrigin::pointer;
    return effects;
}

} // namespace

SessionFiles working_folder_files() {
    return {std::filesystem::path(kDefinitionsFileName), std::filesystem::path(kJournalFileName),
            std::filesystem::path(kMemoryFileName)};
}

struct CalculatorSession::State {
    explicit State(const SessionFiles& files)
        : definitions(files.definitions), lists_watch(files.definitions),
          slots_watch(files.memory) {}

    std::optional<Number> result_stored;     // written first by every result
    std::optional<Number> last_valid_result; // written once the result's text is shown
    // The definitions file, read and resolved again only when it may have changed.
    DefinitionsCache definitions;
    // The files the lists and the slot labels show, since they were last read for them.
    ChangeWatch lists_watch;
    ChangeWatch slots_watch;
    bool editor_running = false;
};

CalculatorSession::CalculatorSession(Desktop& desktop, SessionFiles files, SessionOptions options)
    : desktop_(desktop), files_(std::move(files)), state_(std::make_unique<State>(files_)) {
    view_.options = options;
    for (int slot = 1; slot <= kMemorySlotCount; ++slot) {
        show_slot(slot, std::nullopt);
    }
}

CalculatorSession::~CalculatorSession() = default;

const SessionView& CalculatorSession::view() const {
    return view_;
}

std::optional<std::string> CalculatorSession::result_stored_text() const {
    if (!state_->result_stored) {
        return std::nullopt;
    }
    return to_canonical_text(*state_->result_stored);
}

std::optional<std::string> CalculatorSession::last_valid_result_text() const {
    if (!state_->last_valid_result) {
        return std::nullopt;
    }
    return to_canonical_text(*state_->last_valid_result);
}

// --- start-up and the keep-above attribute --------------------------------------------

CommandEffects CalculatorSession::start() {
    refresh_lists();
    state_->slots_watch.before_read();
    const auto held = open_memory_slots(files_.memory);
    for (int i = 0; i < kMemorySlotCount; ++i) {
        // A file that can be neither read nor created: every slot shows as empty.
        show_slot(i + 1, held.ok() ? held.value()[i] : std::nullopt);
    }
    if (!held) {
        // Otherwise the first store would be the first sign that nothing can be kept.
        show_error(error_label(held.error()));
    }
    view_.keep_above_refusal = desktop_.keep_above_refusal();
    if (!view_.keep_above_refusal.empty()) {
        view_.options.stay_on_top = false;
    }
    apply_keep_above(); // the window starts above the others
    return {};
}

void CalculatorSession::apply_keep_above() {
    desktop_.set_keep_above(view_.options.stay_on_top);
}

// --- the evaluation command and the key-press reaction -------------------------------

CommandEffects CalculatorSession::evaluate_expression(std::string_view field_text,
                                                      CommandOrigin origin) {
    const DefinitionsSource definitions(
        [this]() -> const ResolvedDefinitions& { return state_->definitions.resolved(); });
    const PresentedOutcome presented =
        present_evaluation(field_text, definitions, view_.options.display);
    const EvaluationOutcome& outcome = presented.outcome;

    CommandEffects effects = field_command_effects(origin);
    switch (outcome.kind) {
    case OutcomeKind::empty_formula:
    case OutcomeKind::percent_misuse:
        show_error(outcome.message);
        view_.copy_enabled = false;
        break;
    case OutcomeKind::parenthesis_error:
        effects.marks = parenthesis_mark_positions(field_text, outcome);
        show_error(outcome.message);
        view_.copy_enabled = false;
        break;
    case OutcomeKind::division_by_zero:
        effects.marks = division_mark_positions(field_text, outcome);
        show_error(outcome.message);
        view_.copy_enabled = false;
        update_insert_button_state();
        break;
    case OutcomeKind::failure:
        show_error(std::string(presented.label_body()));
        view_.store_enabled = false;
        view_.copy_enabled = false;
        update_insert_button_state();
        break;
    case OutcomeKind::result: {
        // The steps of a result, in their order; a step that fails leaves the earlier ones
        // done and shows its failure instead of carrying on.
        if (!outcome.value) {
            show_result_failure(std::string(presented.label_body()));
            break;
        }
        const Number& value = *outcome.value;
        state_->result_stored = value;
        if (!presented.is_result()) { // the display text could not be made
            show_result_failure(std::string(presented.label_body()));
            break;
        }
        view_.label_text = presented.label_text();
        view_.label_role = LabelRole::result;
        state_->last_valid_result = value;
        if (view_.options.enable_logging) {
            if (const Status logged = log_calculation(outcome.formula, value, files_.journal);
                !logged) {
                show_result_failure(error_label(logged.error()));
                break;
            }
        }
        view_.copy_enabled = true;
        view_.store_enabled = true;
        update_insert_button_state();
        break;
    }
    }
    return effects;
}

void CalculatorSession::show_error(std::string text) {
    view_.label_text = std::move(text);
    view_.label_role = LabelRole::error;
}

void CalculatorSession::show_result_failure(std::string text) {
    show_error(std::move(text));
    view_.store_enabled = false;
    view_.copy_enabled = false;
    update_insert_button_state();
}

CommandEffects CalculatorSession::report_failure(std::string_view description) {
    show_error(error_label(description));
    view_.copy_enabled = false;
    view_.store_enabled = false;
    return {};
}

// Whatever the key; the label's colour stays as it was.
CommandEffects CalculatorSession::clear_result_on_change() {
    view_.label_text.clear();
    view_.copy_enabled = false;
    view_.store_enabled = false;
    return {};
}

// --- the field commands ---------------------------------------------------------------

FieldEdit CalculatorSession::insertion(const FieldState& field, std::string_view text) const {
    const std::size_t at = field.cursor;
    return FieldEdit{at, at, std::string(text), at + code_point_count(text)};
}

CommandEffects CalculatorSession::reuse_result(const FieldState& field, CommandOrigin origin) {
    CommandEffects effects = field_command_effects(origin);
    // Trimming needs whole characters; a broken text is left in the field as it is.
    if (!is_valid_utf8(field.text)) {
        show_error(error_label(kNotUtf8Description)); // as "Evaluer" shows it
        return effects;
    }
    const std::string_view trimmed = trim(field.text);
    if (trimmed.empty()) {
        show_error(std::string(kEmptyFormulaMessage));
        return effects;
    }
    std::string wrapped;
    wrapped.reserve(trimmed.size() + 2);
    wrapped.push_back('(');
    wrapped.append(trimmed);
    wrapped.push_back(')');
    const std::size_t length = code_point_count(wrapped);
    effects.field_edit = FieldEdit{0, code_point_count(field.text), std::move(wrapped), length};
    return effects;
}

CommandEffects CalculatorSession::insert_last_result(const FieldState& field,
                                                     CommandOrigin origin) {
    CommandEffects effects = field_command_effects(origin);
    if (state_->last_valid_result) {
        effects.field_edit = insertion(field, to_canonical_text(*state_->last_valid_result));
    }
    return effects;
}

void CalculatorSession::update_insert_button_state() {
    view_.insert_enabled = state_->last_valid_result.has_value();
}

CommandEffects CalculatorSession::clear_formula(const FieldState& field, CommandOrigin origin) {
    CommandEffects effects = field_command_effects(origin);
    effects.field_edit = FieldEdit{0, code_point_count(field.text), std::string(), 0};
    view_.label_text.clear();
    view_.copy_enabled = false;
    return effects;
}

// --- the options, the redisplay and copy ----------------------------------------------

CommandEffects CalculatorSession::set_two_decimals(bool on) {
    view_.options.display.use_two_decimals = on;
    update_display();
    return {};
}

CommandEffects CalculatorSession::set_thousand_separator(bool on) {
    view_.options.display.use_thousand_separator = on;
    update_display();
    return {};
}

// Where the desktop refuses it the option stays off, whatever asks for it.
CommandEffects CalculatorSession::set_stay_on_top(bool on) {
    view_.options.stay_on_top = on && view_.keep_above_refusal.empty();
    apply_keep_above();
    return {};
}

CommandEffects CalculatorSession::set_logging(bool on) {
    view_.options.enable_logging = on;
    return {};
}

void CalculatorSession::update_display() {
    if (!state_->result_stored) {
        return;
    }
    const auto display = format_result(*state_->result_stored, view_.options.display);
    if (!display) {
        return; // the label keeps its text
    }
    view_.label_text = result_label_text(display.value()); // the colour stays as it was
}

CommandEffects CalculatorSession::copy_to_clipboard() const {
    CommandEffects effects;
    effects.clipboard = clipboard_text(view_.label_text);
    return effects;
}

// --- the journal ----------------------------------------------------------------------

CommandEffects CalculatorSession::clear_log() {
    (void)clear_log_file(files_.journal);
    return {};
}

CommandEffects CalculatorSession::view_log() {
    desktop_.set_keep_above(false);
    // The journal is not created beforehand: the editor decides what an absent file means.
    const bool at_once = run_editor(files_.journal);
    restore_keep_above(at_once, files_.journal);
    // What changed in the other files while the editor ran.
    return follow_files();
}

bool CalculatorSession::run_editor(const std::filesystem::path& file) {
    const auto command = text_editor_command(file.string());
    const std::string name = file.filename().string();
    if (!command || command->empty()) {
        show_error("Aucun éditeur de texte trouvé pour ouvrir " + name);
        view_.copy_enabled = false;
        return false;
    }
    // The window's events run while it waits: a follow_files() meanwhile reads nothing.
    state_->editor_running = true;
    const auto started_at = desktop_.now();
    const bool started = desktop_.run_and_wait(*command);
    const auto ran_for = desktop_.now() - started_at;
    state_->editor_running = false;
    if (!started) {
        show_error("L'éditeur de texte n'a pas pu être lancé pour ouvrir " + name);
        view_.copy_enabled = false;
        return false;
    }
    // No one edits a file in less than a second: such an editor handed it to a window of
    // its that is still open (Windows 11's Notepad may), and the user is still editing.
    return ran_for < std::chrono::seconds(1);
}

void CalculatorSession::restore_keep_above(bool editor_returned_at_once,
                                           const std::filesystem::path& file) {
    if (!editor_returned_at_once) {
        apply_keep_above();
        return;
    }
    if (view_.options.stay_on_top) {
        desktop_.set_keep_above_when_activated();
    }
    // The window is live meanwhile: the lists and slots follow their files; but a journal
    // line written now is lost if the editor saves its older copy of the journal over it.
    const std::string name = file.filename().string();
    view_.label_text =
        "L'éditeur de texte a rendu la main aussitôt : " + name +
        (file == files_.journal ? " y est peut-être encore ouvert ; fermez-le sans l'enregistrer "
                                  "avant d'évaluer, ou il effacerait les nouvelles lignes."
                                : " y est peut-être encore ouvert ; la fenêtre reste utilisable et "
                                  "suit le fichier.");
    view_.label_role = LabelRole::result;
    view_.copy_enabled = false;
}

// --- the memory slots -----------------------------------------------------------------

void CalculatorSession::show_slot(int slot, const std::optional<std::string>& text) {
    SlotView& shown = view_.memory_slots[static_cast<std::size_t>(slot - 1)];
    shown.text = text ? *text : std::string(kEmptySlot);
    shown.held = text.has_value();
}

CommandEffects CalculatorSession::save_to_memory(int slot) {
    if (!state_->result_stored || slot < 1 || slot > kMemorySlotCount) {
        return {};
    }
    const std::string text = to_canonical_text(*state_->result_stored);
    if (const Status stored = store_in_memory(slot, text, files_.memory); !stored) {
        // The file and the slot stay as they were; the user is told the result is not kept
        // (the result itself is still there to copy or to store once the file is mended).
        show_error(error_label(stored.error()));
        return {};
    }
    show_slot(slot, text);
    return {};
}

CommandEffects CalculatorSession::recall_from_memory(int slot, const FieldState& field,
                                                     CommandOrigin origin) {
    CommandEffects effects = field_command_effects(origin);
    view_.label_text.clear();
    if (slot < 1 || slot > kMemorySlotCount) {
        return effects;
    }
    if (const auto text = recall_memory_slot(slot, files_.memory)) {
        effects.field_edit = insertion(field, *text);
    }
    return effects;
}

CommandEffects CalculatorSession::clear_memory() {
    if (const Status cleared = clear_memory_file(files_.memory); !cleared) {
        show_error(error_label(cleared.error())); // the slots stay as they were
        return {};
    }
    for (int slot = 1; slot <= kMemorySlotCount; ++slot) {
        show_slot(slot, std::nullopt);
    }
    return {};
}

// --- the definitions ------------------------------------------------------------------

void CalculatorSession::refresh_lists() {
    state_->lists_watch.before_read();
    DefinitionLists lists = load_definition_lists(files_.definitions);
    show_lists(std::move(lists.functions), std::move(lists.variables));
}

void CalculatorSession::show_lists(EntryList functions, EntryList variables) {
    view_.function_entries = std::move(functions);
    view_.variable_entries = std::move(variables);
    ++view_.lists_version;
}

namespace {

bool same_entries(const EntryList& a, const EntryList& b) {
    return a.size() == b.size() && a.names() == b.names() && a.shown_lines() == b.shown_lines();
}

} // namespace

void CalculatorSession::refresh_lists_if_new() {
    state_->lists_watch.before_read();
    DefinitionLists lists = load_definition_lists(files_.definitions);
    if (same_entries(lists.functions, view_.function_entries) &&
        same_entries(lists.variables, view_.variable_entries)) {
        return;
    }
    show_lists(std::move(lists.functions), std::move(lists.variables));
}

// A file that can no longer be read (refused, not decodable) leaves the labels as they
// were, as a failed store does; a file that is gone holds no slot.
void CalculatorSession::follow_memory() {
    state_->slots_watch.before_read();
    const auto lines = read_memory_lines(files_.memory);
    std::error_code ignored;
    if (!lines && std::filesystem::exists(files_.memory, ignored)) {
        return;
    }
    const MemorySlots held = lines ? memory_slots_from_lines(lines.value()) : MemorySlots{};
    for (int i = 0; i < kMemorySlotCount; ++i) {
        show_slot(i + 1, held[static_cast<std::size_t>(i)]);
    }
}

std::vector<int> CalculatorSession::file_change_handles() const {
    std::vector<int> handles;
    for (const ChangeWatch* watch : {&state_->lists_watch, &state_->slots_watch}) {
        if (watch->notification_handle() < 0) {
            return {}; // one file is not watched: both are looked at now and then
        }
        handles.push_back(watch->notification_handle());
    }
    return handles;
}

bool CalculatorSession::editor_running() const {
    return state_->editor_running;
}

CommandEffects CalculatorSession::follow_files() {
    // Both asked, so that what a handle holds is taken; a change stays reported until the
    // file is read again.
    const bool lists_stale = !state_->lists_watch.unchanged();
    const bool slots_stale = !state_->slots_watch.unchanged();
    if (state_->editor_running) {
        return {};
    }
    if (lists_stale) {
        refresh_lists_if_new();
    }
    if (slots_stale) {
        follow_memory();
    }
    return {};
}

CommandEffects CalculatorSession::edit_variables() {
    // An existing file, even empty, is left as it is. A file that cannot be created could
    // not be saved from the editor either: the command says why and starts none.
    if (const auto created = create_default_definitions_file(files_.definitions); !created) {
        show_error(error_label(created.error()));
        view_.copy_enabled = false;
        return {};
    }
    desktop_.set_keep_above(false);
    const bool at_once = run_editor(files_.definitions);
    refresh_lists();
    restore_keep_above(at_once, files_.definitions);
    return follow_files(); // the slots, changed while the editor ran
}

CommandEffects CalculatorSession::choose_entry(std::string_view entry, const FieldState& field,
                                               CommandOrigin origin) {
    CommandEffects effects = field_command_effects(origin);
    view_.label_text.clear();
    effects.field_edit = insertion(field, entry);
    return effects;
}

} // namespace norvique
