#pragma once
// The two display options, the display text of a result under them, the label text, and
// the clipboard text taken from the label. No Qt.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "expected.h"

namespace norvique {

// Declared only: the options reach the window through the session's, and no header of
// the number model does.
struct FormulaError;
struct Number;

// The two display options: "Deux décimales" and "Séparateur de milliers", both on at
// start. Every display text is made under them, and only under them.
struct DisplayOptions {
    bool use_two_decimals = true;
    bool use_thousand_separator = true;
};

// "1 234.5", "0.67", "1e+16", ... Fails with overflow for an integer beyond the range of
// doubles when two decimals are asked for.
Expected<std::string, FormulaError> format_result(const Number& value, DisplayOptions options);

// The text of format_result appended to `out`, written in place for the everyday values;
// false, with `out` unchanged, where format_result fails.
bool append_result_text(std::string& out, const Number& value, DisplayOptions options);

// kResultLabelStart and the text of append_result_text for the integer `word`, appended
// to `out` (as one where a word's own way writes it, with no GMP integer made of it), then
// '\n' when `line_end` (a batch's line, in the same copy as the label); false, with `out`
// unchanged, where format_result fails.
bool append_word_result_label(std::string& out, std::int64_t word, DisplayOptions options,
                              bool line_end = false);

// The same for the real `real`, with no Number made of it.
bool append_real_result_label(std::string& out, double real, DisplayOptions options,
                              bool line_end = false);

// The same for an integer beyond a machine word that 128 bits hold (the plain way's wide
// integer), with no GMP integer made of it under the canonical or the grouped display.
__extension__ bool append_wide_result_label(std::string& out, __int128 wide, DisplayOptions options,
                                            bool line_end = false);

// The same texts by the general rule: each option as the standard conversions give it
// (the two-decimal text written and read back as the nearest double, the canonical text
// of that double grouped). format_result takes shorter ways, a machine-word integer never
// reaching GMP or MPFR, and must always agree with this.
Expected<std::string, FormulaError> format_result_by_conversions(const Number& value,
                                                                 DisplayOptions options);

// The start of every result label.
inline constexpr std::string_view kResultLabelStart = "Résultat : ";

// kResultLabelStart followed by the display text.
std::string result_label_text(std::string_view display_text);

// The label of a result, kResultLabelStart and the text of append_result_text, appended to
// `out`; false, with `out` unchanged, where format_result fails. Inline: in the batch's
// loop a call would cost as much as the label.
[[gnu::always_inline]] inline bool append_result_label(std::string& out, const Number& value,
                                                       DisplayOptions options) {
    const std::size_t start = out.size();
    out.append(kResultLabelStart);
    if (append_result_text(out, value, options)) {
        return true;
    }
    out.resize(start);
    return false;
}

// "Résultat : 1 234.5" -> "1234,5"; nullopt when the label holds no ": ".
std::optional<std::string> clipboard_text(std::string_view label_text);

} // namespace norvique
