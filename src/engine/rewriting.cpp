#include "rewriting.h"

#include <re2/re2.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "byte_scan.h"
#include "notation.h"
#include "rewriting_edits.h"
#include "rewriting_variables.h"
#include "text.h"

namespace norvique {

namespace {

// `\w` of the patterns: letters and digits of every alphabet, and "_".
#define NORVIQUE_WORD "[\\pL\\pN_]"

const RE2& percentage_pattern() {
    static const RE2 pattern("([0-9]+[.,]?[0-9]*)%");
    return pattern;
}

// A call is `(\w+)\[(.*?)\]`. Its name and "[" are found by pattern; its "]" is the
// first one after the "[" on the same line, found directly: asking the pattern for the
// groups would make it walk the arguments again, slowly, and they can be megabytes long.
const RE2& call_head_pattern() {
    static const RE2 pattern(NORVIQUE_WORD "+\\[");
    return pattern;
}

#undef NORVIQUE_WORD

// The double nearest to a decimal number text such as "12." or "1.5"; beyond the range of
// doubles it is infinity, below it zero.
double read_decimal(std::string_view digits) {
    double value = 0.0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    (void)end; // the pattern matched a whole number text
    if (error == std::errc::result_out_of_range) {
        // Digits and a point only: too large when the whole part is not zero, else too small.
        const bool large =
            digits.substr(0, digits.find('.')).find_first_not_of('0') != std::string_view::npos;
        return large ? std::numeric_limits<double>::infinity() : 0.0;
    }
    return value;
}

TextEdits single_character_edits(std::string_view text, char from, std::string_view to) {
    TextEdits edits;
    for (std::size_t pos = text.find(from); pos != std::string_view::npos;
         pos = text.find(from, pos + 1)) {
        edits.push_back({pos, pos + 1, std::string(to)});
    }
    return edits;
}

} // namespace

TextEdits percentage_edits(std::string_view text) {
    TextEdits edits;
    if (text.find('%') == std::string_view::npos) {
        return edits;
    }
    const re2::StringPiece whole(text.data(), text.size());
    re2::StringPiece match[1];
    std::size_t pos = 0;
    while (pos < text.size() &&
           percentage_pattern().Match(whole, pos, text.size(), RE2::UNANCHORED, match, 1)) {
        // The number is the whole match but its final "%".
        const std::string number =
            with_decimal_points(std::string_view(match[0].data(), match[0].size() - 1));
        const double value = read_decimal(number) / 100.0;
        const auto begin = static_cast<std::size_t>(match[0].data() - text.data());
        const std::size_t end = begin + match[0].size();
        edits.push_back({begin, end, real_canonical_text(value)});
        pos = end;
    }
    return edits;
}

TextEdits power_operator_edits(std::string_view text) {
    return single_character_edits(text, '^', "**");
}

TextEdits backslash_edits(std::string_view text) {
    return single_character_edits(text, '\\', "%");
}

std::string replace_decimal_commas(std::string_view text) {
    return with_decimal_points(text);
}

namespace {

// Whether the text has any parenthesis, eight bytes at a time: most formulas have none.
bool has_parenthesis(std::string_view text) {
    return byte_scan::any_word(text, [](byte_scan::Word word) {
        return byte_scan::bytes_equal_but_lowest_bit(word, '(') != 0;
    });
}

// True when every ")" closes an earlier "(" and every "(" is closed, for a text known to
// hold a parenthesis.
bool depths_balance(std::string_view text) {
    std::size_t depth = 0;
    for (const char c : text) {
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth == 0) {
                return false;
            }
            --depth;
        }
    }
    return depth == 0;
}

// The same for any text: the usual case, told without keeping any offset.
bool parentheses_balance(std::string_view text) {
    return !has_parenthesis(text) || depths_balance(text);
}

} // namespace

// One pass over the formula, eight bytes at a time.
FormulaTriggers triggers_of(std::string_view formula) {
    using byte_scan::bytes_equal;
    byte_scan::Word percent = 0;
    byte_scan::Word caret = 0;
    byte_scan::Word backslash = 0;
    byte_scan::Word bracket = 0;
    byte_scan::any_word(formula, [&](byte_scan::Word word) {
        percent |= bytes_equal(word, '%');
        caret |= bytes_equal(word, '^');
        backslash |= bytes_equal(word, '\\');
        bracket |= bytes_equal(word, '[');
        return false;
    });
    return {percent != 0, caret != 0, backslash != 0, bracket != 0};
}

FormulaReading read_formula(std::string_view field_text) {
    using byte_scan::bytes_equal_unmasked;
    using byte_scan::kHighs;
    byte_scan::Word bits = 0;
    byte_scan::Word comma = 0;
    byte_scan::Word parenthesis = 0;
    byte_scan::Word percent = 0;
    byte_scan::Word caret = 0;
    byte_scan::Word backslash = 0;
    byte_scan::Word bracket = 0;
    byte_scan::any_word(field_text, [&](byte_scan::Word word) {
        bits |= word;
        // Each mask is applied once, after the last word.
        comma |= bytes_equal_unmasked(word, ',');
        parenthesis |= byte_scan::bytes_equal_but_lowest_bit_unmasked(word, '(');
        percent |= bytes_equal_unmasked(word, '%');
        caret |= bytes_equal_unmasked(word, '^');
        backslash |= bytes_equal_unmasked(word, '\\');
        bracket |= bytes_equal_unmasked(word, '[');
        return false;
    });
    FormulaReading reading;
    reading.field_size = field_text.size();
    reading.valid_utf8 = byte_scan::non_ascii_bytes(bits) == 0 || is_valid_utf8(field_text);
    if (!reading.valid_utf8) {
        return reading;
    }
    // White space holds none of the bytes looked for: what the field holds, its trimmed
    // text holds.
    reading.trimmed = trim(field_text);
    reading.decimal_comma = (comma & kHighs) != 0;
    reading.parentheses_balance = (parenthesis & kHighs) == 0 || depths_balance(reading.trimmed);
    reading.triggers = {(percent & kHighs) != 0, (caret & kHighs) != 0, (backslash & kHighs) != 0,
                        (bracket & kHighs) != 0};
    return reading;
}

FormulaReading read_formula_in_steps(std::string_view field_text) {
    FormulaReading reading;
    reading.field_size = field_text.size();
    reading.valid_utf8 = is_valid_utf8(field_text);
    if (!reading.valid_utf8) {
        return reading;
    }
    reading.trimmed = trim(field_text);
    const std::string formula = replace_decimal_commas(reading.trimmed);
    reading.decimal_comma = formula != reading.trimmed;
    reading.parentheses_balance = parenthesis_check(formula).empty();
    reading.triggers = triggers_of(formula);
    return reading;
}

std::vector<std::size_t> parenthesis_check(std::string_view text) {
    if (parentheses_balance(text)) {
        return {};
    }
    std::vector<std::size_t> unmatched;
    std::vector<std::size_t> open;
    std::size_t offset = 0;
    for (char c : text) {
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) {
            continue; // inside a character
        }
        if (c == '(') {
            open.push_back(offset);
        } else if (c == ')') {
            if (open.empty()) {
                unmatched.push_back(offset);
            } else {
                open.pop_back();
            }
        }
        ++offset;
    }
    unmatched.insert(unmatched.end(), open.begin(), open.end());
    return unmatched;
}

std::optional<std::string> check_invalid_percent_usage(std::string_view text) {
    for (std::size_t pos = text.find('%'); pos != std::string_view::npos;
         pos = text.find('%', pos + 1)) {
        if (pos + 1 < text.size() && text[pos + 1] >= '0' && text[pos + 1] <= '9') {
            return std::string(text.substr(pos, 2));
        }
    }
    return std::nullopt;
}

std::string convert_percentages(std::string_view text) {
    return apply_edits(text, percentage_edits(text));
}

std::string replace_power_operator(std::string_view text) {
    return apply_edits(text, power_operator_edits(text));
}

std::string replace_variables(std::string_view text, const ResolvedVariables& variables) {
    VariableIndex index;
    for (const auto& [name, value] : variables) {
        index.add(name, value);
    }
    constexpr auto unlimited = std::numeric_limits<std::uint64_t>::max();
    WorkBudget budget{unlimited, unlimited, unlimited, unlimited, unlimited};
    PlainText out(PlainText::Borrowed{}, text);
    index.replace(out, index.size(), budget);
    return out.take();
}

std::vector<LocatedCall> locate_function_calls(std::string_view text) {
    std::vector<LocatedCall> calls;
    if (text.find('[') == std::string_view::npos) {
        return calls;
    }
    const re2::StringPiece whole(text.data(), text.size());
    re2::StringPiece head[1];
    std::size_t pos = 0;
    while (pos < text.size() &&
           call_head_pattern().Match(whole, pos, text.size(), RE2::UNANCHORED, head, 1)) {
        const auto begin = static_cast<std::size_t>(head[0].data() - text.data());
        const std::size_t open = begin + head[0].size() - 1;
        const std::size_t close = text.find_first_of("]\n", open + 1);
        if (close == std::string_view::npos) {
            // No "]" left: no later start can match either.
            break;
        }
        if (text[close] == '\n') {
            // Every start before this line feed meets it before any "]"; going on from
            // the next "[" instead would make "a[a[a[..." quadratic.
            pos = close + 1;
            continue;
        }
        LocatedCall located;
        located.begin = begin;
        FunctionCall& call = located.call;
        call.func_name.assign(text.substr(begin, open - begin));
        call.call_text.assign(text.substr(begin, close + 1 - begin));
        call.args = split_list_items(text.substr(open + 1, close - open - 1));
        pos = close + 1;
        calls.push_back(std::move(located));
    }
    return calls;
}

std::vector<FunctionCall> find_function_calls(std::string_view text) {
    std::vector<FunctionCall> calls;
    for (LocatedCall& located : locate_function_calls(text)) {
        calls.push_back(std::move(located.call));
    }
    return calls;
}

} // namespace norvique
