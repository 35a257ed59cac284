#pragma once
// The rewrites of formula text as edit lists, so that the evaluation can apply them to a
// text that tracks where its characters came from.

#include <string_view>

#include "text_edits.h"

namespace norvique {

// Each percentage "20%" replaced by the canonical text of its value divided by 100.
TextEdits percentage_edits(std::string_view text);

// Each "^" replaced by "**".
TextEdits power_operator_edits(std::string_view text);

// Each "\" replaced by "%".
TextEdits backslash_edits(std::string_view text);

} // namespace norvique
