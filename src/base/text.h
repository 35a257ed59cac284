#pragma once
// UTF-8 text helpers shared by every layer: the one white-space set, trimming,
// decoding and counting characters (code points).

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace norvique {

// Characters first to last, both included.
struct CodePointRange {
    char32_t first;
    char32_t last;
};

// The white-space set used wherever a text is trimmed, as ascending ranges. U+FEFF is
// not in it.
extern const std::array<CodePointRange, 10> kWhiteSpaceRanges;

bool is_white_space(char32_t c);

// The same set as a character class of RE2 patterns ("[\x{9}-\x{D}...]"): RE2's own \s
// is ASCII only.
std::string white_space_pattern_class();

// Removes white space at both ends. The input must be valid UTF-8.
std::string_view trim(std::string_view text);

// Number of characters removed at the start by trim().
std::size_t leading_white_space_count(std::string_view text);

bool is_valid_utf8(std::string_view text);

// Decodes the character starting at byte `pos` and advances `pos` past it. The text
// must be valid UTF-8.
char32_t decode_utf8(std::string_view text, std::size_t& pos);

void append_utf8(std::string& out, char32_t c);

// A character named in a message: « € », or U+0085 for one that would not be seen between
// the quotes (a control character or white space).
std::string shown_character(char32_t c);

// Number of characters (code points) in a valid UTF-8 text.
std::size_t code_point_count(std::string_view text);

// Byte offset of the character with index `index` (or text.size() past the end).
std::size_t byte_offset_of_code_point(std::string_view text, std::size_t index);

} // namespace norvique
