/*
 * Applies one edit to a copy of the field, turning character positions into byte offsets of the
 * UTF-8 text first.
 */
#include "session_view.h"

#include "text.h"

namespace norvique {

FieldState apply_field_edit(const FieldState& field, const FieldEdit& edit) {
    const std::size_t from = byte_offset_of_code_point(field.text, edit.from);
    const std::size_t to = byte_offset_of_code_point(field.text, edit.to);
    FieldState after;
    after.text.reserve(field.text.size() - (to - from) + edit.text.size());
    // "abc" with [1, 2) replaced by "XY" becomes "aXYc".
    after.text.append(field.text, 0, from);
    after.text.append(edit.text);
    after.text.append(field.text, to);
    after.cursor = edit.cursor;
    return after;
}

} // namespace norvique
