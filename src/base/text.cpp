/*
 * Classifies, trims, checks, decodes and encodes UTF-8, telling where characters start by one
 * test: a byte of the form 10xxxxxx continues a character, and any other starts one. is_valid_utf8
 * is the check to pass first, because decode_utf8, and through it trim and
 * leading_white_space_count, take the form of the bytes for granted. Trimming and the pattern
 * class both draw on kWhiteSpaceRanges, so they agree on what white space is.
 */
#include "text.h"

#include <cstdint>
#include <cstdio>

#include "byte_scan.h"

namespace norvique {

// The ranges must stay ascending and apart, since is_white_space gives up at the first one that
// begins above the character. trim() repeats the ASCII part by hand in `plain`, so a change there
// has to be made in both places.
const std::array<CodePointRange, 10> kWhiteSpaceRanges = {{
    {0x09, 0x0D},
    {0x1C, 0x20},
    {0x85, 0x85},
    {0xA0, 0xA0},
    {0x1680, 0x1680},
    {0x2000, 0x200A},
    {0x2028, 0x2029},
    {0x202F, 0x202F},
    {0x205F, 0x205F},
    {0x3000, 0x3000},
}};

bool is_white_space(char32_t c) {
    // Ascending ranges: most characters are told by the first one or two.
    for (const CodePointRange& range : kWhiteSpaceRanges) {
        if (c < range.first) {
            return false;
        }
        if (c <= range.last) {
            return true;
        }
    }
    return false;
}

namespace {

void append_pattern_code_point(std::string& out, char32_t c) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "\\x{%X}", static_cast<unsigned>(c));
    out += hex;
}

} // namespace

std::string white_space_pattern_class() {
    std::string out = "[";
    for (const CodePointRange& range : kWhiteSpaceRanges) {
        append_pattern_code_point(out, range.first);
        // A range of one character is written once: U+0085 gives \x{85}, with no dash.
        if (range.last != range.first) {
            out += '-';
            append_pattern_code_point(out, range.last);
        }
    }
    out += ']';
    return out;
}

namespace {

// Decodes the character that ends just before byte `end`; returns its first byte.
std::size_t previous_char_start(std::string_view text, std::size_t end) {
    // `end` must be above 0, or the subtraction wraps. In "a€" (61 E2 82 AC) with end 4, start
    // goes from 3 to 2 to 1, where E2 is no continuation byte.
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    return start;
}

} // namespace

std::string_view trim(std::string_view text) {
    // The usual text starts and ends with an ASCII character that is no white space (the
    // ASCII part of kWhiteSpaceRanges: 0x09 to 0x0D, 0x1C to 0x20).
    if (!text.empty()) {
        const auto first = static_cast<unsigned char>(text.front());
        const auto last = static_cast<unsigned char>(text.back());
        const auto plain = [](unsigned char c) {
            return c < 0x80 && !(c >= 0x09 && c <= 0x0D) && !(c >= 0x1C && c <= 0x20);
        };
        // One plain end is not enough, as the other may still need trimming. A byte of 0x80 or
        // more is never plain, because it may belong to white space such as U+00A0, which only
        // decoding can tell.
        if (plain(first) && plain(last)) {
            return text;
        }
    }
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        if (!is_white_space(decode_utf8(text, next))) {
            break;
        }
        begin = next;
    }
    std::size_t end = text.size();
    // Stopping at `begin` makes a text of nothing but white space come out as an empty view.
    while (end > begin) {
        std::size_t start = previous_char_start(text, end);
        std::size_t pos = start;
        if (!is_white_space(decode_utf8(text, pos))) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::size_t leading_white_space_count(std::string_view text) {
    std::size_t count = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t next = pos;
        if (!is_white_space(decode_utf8(text, next))) {
            break;
        }
        pos = next;
        ++count;
    }
    return count;
}

namespace {

// One pass over the whole text, eight bytes at a time.
bool is_ascii(std::string_view text) {
    byte_scan::Word bits = 0;
    byte_scan::any_word(text, [&](byte_scan::Word word) {
        // Gathering with OR keeps a high bit set once any byte has had it, so a single test after
        // the pass is enough.
        bits |= word;
        return false;
    });
    return byte_scan::non_ascii_bytes(bits) == 0;
}

} // namespace

bool is_valid_utf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    if (is_ascii(text)) {
        return true; // the usual text
    }
    std::size_t i = 0;
    while (i < n) {
        // ASCII, the usual text, goes eight bytes at a time.
        if (i + sizeof(byte_scan::Word) <= n &&
            byte_scan::non_ascii_bytes(byte_scan::load(text.data() + i)) == 0) {
            i += sizeof(byte_scan::Word);
            continue;
        }
        unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // `min` is the smallest code point that needs `len` bytes, kept for the test after
        // decoding.
        std::size_t len;
        char32_t min;
        char32_t cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2, min = 0x80, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3, min = 0x800, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        // Checked before the continuation bytes are read, so that a character cut off by the end
        // of the text is refused without reading past it.
        if (i + len > n) {
            return false;
        }
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Well-formed bytes can still spell a forbidden value: C0 80 decodes to 0, below its min
        // of 0x80, and ED A0 80 decodes to the surrogate 0xD800.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            return false;
        }
        i += len;
    }
    return true;
}

char32_t decode_utf8(std::string_view text, std::size_t& pos) {
    const auto c = static_cast<unsigned char>(text[pos]);
    if (c < 0x80) {
        ++pos;
        return c;
    }
    std::size_t len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    char32_t cp = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    // Each continuation byte adds six bits: for "€" (E2 82 AC), cp goes from 0x02 to 0x82 to
    // 0x20AC.
    for (std::size_t k = 1; k < len && pos + k < text.size(); ++k) {
        cp = (cp << 6) | (static_cast<unsigned char>(text[pos + k]) & 0x3F);
    }
    pos += len;
    return cp;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // The lead byte takes the bits above the low six, and the next byte takes those six:
        // U+00E9 becomes C3 A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::size_t code_point_count(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        // The comparison adds 1 for a byte that starts a character and 0 for a continuation byte,
        // so "€a", four bytes long, counts as 2.
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }
    return count;
}

std::size_t byte_offset_of_code_point(std::string_view text, std::size_t index) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            // Compared before `seen` is raised, so index 0 gives byte 0; in "€a", index 1 gives
            // byte 3.
            if (seen == index) {
                return i;
            }
            ++seen;
        }
    }
    return text.size();
}

std::string shown_character(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || is_white_space(c)) {
        char code[16];
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        return code;
    }
    std::string quoted = "« ";
    append_utf8(quoted, c);
    return quoted + " »";
}

} // namespace norvique
