#pragma once
// The rewrites of formula text as edit lists, so that the evaluation can apply them to a
// text that tracks where its characters came from.

#include <cstddef>
#include <string_view>
#include <vector>

#include "rewriting.h"

#include "text_edits.h"

namespace norvique {

// Each percentage "20%" replaced by the canonical text of its value divided by 100.
TextEdits percentage_edits(std::string_view text);

// Each "^" replaced by "**".
TextEdits power_operator_edits(std::string_view text);

// Each "\" replaced by "%".
TextEdits backslash_edits(std::string_view text);

// A call found in a text, with the byte offset where its text starts.
struct LocatedCall {
    FunctionCall call;
    std::size_t begin = 0;
};

// The calls of find_function_calls, with their places.
std::vector<LocatedCall> locate_function_calls(std::string_view text);

} // namespace norvique
