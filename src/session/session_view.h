#pragma once
// What the window shows, as plain data: the session computes it, the window renders it.
// Positions count characters (code points) of the formula field's text.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "entry_list.h"
#include "memory_file.h" // kMemorySlotCount

namespace norvique {

// The result label's colour, by what it shows.
enum class LabelRole { result, error };

struct SlotView {
    std::string text;  // what the slot holds, or "(Vide)"
    bool held = false; // its recall button is enabled
};

struct SessionView {
    std::string label_text;
    // The colour of the last text shown with one; none before the first.
    std::optional<LabelRole> label_role;
    bool copy_enabled = false;
    bool store_enabled = false;  // M1 to M5
    bool insert_enabled = false; // "Insérer le dernier résultat"
    std::array<SlotView, kMemorySlotCount> memory_slots;
    // The lists of the definitions file, each entry with its definition line for its
    // tooltip (EntryList::shown_line).
    EntryList function_entries;
    EntryList variable_entries;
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

// What a command did beyond the view: the edit of the field, new marks, the lists taken
// anew, a text for the clipboard. The window applies each that is set.
struct CommandEffects {
    std::optional<FieldEdit> field_edit;
    // Replaces every mark of the field: the characters at these positions, ascending.
    std::optional<std::vector<std::size_t>> marks;
    bool lists_changed = false;
    std::optional<std::string> clipboard;
};

// The field after an edit (what the window's field does, for tests and for the CLI).
FieldState apply_field_edit(const FieldState& field, const FieldEdit& edit);

} // namespace norvique
