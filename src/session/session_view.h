#pragma once
// What the window shows, as plain data: the session computes it, the window renders it.
// Positions count characters (code points) of the formula field's text.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "entry_list.h"
#include "memory_file.h" // kMemorySlotCount
#include "result_text.h" // DisplayOptions

namespace norvique {

// The result label's colour, by what it shows.
enum class LabelRole { result, error };

struct SlotView {
    std::string text;  // what the slot holds, or "(Vide)"
    bool held = false; // its recall button is enabled
};

// The four check boxes: all on in a new window, never saved.
struct SessionOptions {
    DisplayOptions display;
    bool stay_on_top = true;
    bool enable_logging = true;
};

struct SessionView {
    std::string label_text;
    // The colour of the last text shown with one; none before the first.
    std::optional<LabelRole> label_role;
    bool copy_enabled = false;
    bool store_enabled = false;  // M1 to M5
    bool insert_enabled = false; // "Insérer le dernier résultat"
    std::array<SlotView, kMemorySlotCount> memory_slots;
    SessionOptions options;
    // Why the window cannot stay above the others here (its box is then off and disabled
    // and says so), or empty where it can.
    std::string keep_above_refusal;
    // The lists of the definitions file, each entry with its definition line for its
    // tooltip (EntryList::shown_line). The version goes up each time they are taken anew,
    // so that the window refills its lists only then (a refill shows each list's first
    // entry again).
    EntryList function_entries;
    EntryList variable_entries;
    std::uint64_t lists_version = 0;
};

// The formula field as a command sees it: its text (UTF-8, line breaks as "\n") and the
// insertion cursor.
struct FieldState {
    std::string text;
    std::size_t cursor = 0;
};

// One change to the formula field: the characters [from, to) give way to `text`, and the
// cursor ends at `cursor`. An insertion at the cursor has from == to; it leaves any
// selection of the field where it is.
struct FieldEdit {
    std::size_t from = 0;
    std::size_t to = 0;
    std::string text;
    std::size_t cursor = 0;

    friend bool operator==(const FieldEdit&, const FieldEdit&) = default;
};

// How a command was asked for: a click of the pointer, a key (Space on a focused button,
// Return in a list), or the accessibility layer's press (a screen reader's or a switch
// device's action on the control, wherever the focus is).
enum class CommandOrigin { pointer, keyboard, accessibility };

// What a command did beyond the view: the edit of the field, new marks, a text for the
// clipboard, where the focus goes. The window applies each that is set, then renders the
// view.
struct CommandEffects {
    std::optional<FieldEdit> field_edit;
    // Replaces every mark of the field: the characters at these positions, ascending.
    std::optional<std::vector<std::size_t>> marks;
    std::optional<std::string> clipboard;
    // The formula field takes the focus; otherwise it stays where it is.
    bool focus_field = false;
};

// The field after an edit (what the window's field does, for tests and for the CLI).
FieldState apply_field_edit(const FieldState& field, const FieldEdit& edit);

} // namespace norvique
