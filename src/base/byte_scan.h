#pragma once
// Looking at a text eight bytes at a time, for the scans that most texts pass through
// without finding anything: whether a byte value occurs, whether any byte is beyond ASCII.
// A word's test marks the high bit of each byte it finds; any mark tells that the word
// holds one (a borrow may mark bytes after the first found, never a word without one).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace norvique::byte_scan {

using Word = std::uint64_t;

inline constexpr Word kOnes = 0x0101010101010101ULL;
inline constexpr Word kHighs = 0x8080808080808080ULL;

// Eight bytes from `s`, at any alignment.
inline Word load(const char* s) {
    Word word;
    std::memcpy(&word, s, sizeof word);
    return word;
}

inline constexpr Word non_ascii_bytes(Word word) {
    return word & kHighs;
}

// The zero bytes' marks with other bits set beside them, which mean nothing: a scan that
// gathers many words masks once, at the end (`& kHighs`). So for each "unmasked" test.
inline constexpr Word zero_bytes_unmasked(Word word) {
    return (word - kOnes) & ~word;
}

inline constexpr Word zero_bytes(Word word) {
    return zero_bytes_unmasked(word) & kHighs;
}

// The bytes equal to `c`, which is not 0.
inline constexpr Word bytes_equal_unmasked(Word word, unsigned char c) {
    return zero_bytes_unmasked(word ^ (kOnes * c));
}

inline constexpr Word bytes_equal(Word word, unsigned char c) {
    return bytes_equal_unmasked(word, c) & kHighs;
}

// The bytes equal to `c` or to `c` with its lowest bit flipped, such as "(" and ")", in
// one test: setting the lowest bit of every byte leaves one value to look for.
inline constexpr Word bytes_equal_but_lowest_bit_unmasked(Word word, unsigned char c) {
    return bytes_equal_unmasked(word | kOnes, static_cast<unsigned char>(c | 1U));
}

inline constexpr Word bytes_equal_but_lowest_bit(Word word, unsigned char c) {
    return bytes_equal_but_lowest_bit_unmasked(word, c) & kHighs;
}

// Calls `look` on words that together hold every byte of the text, the last overlapping
// the one before it, and stops at the first for which it returns true; returns whether
// one did. A text shorter than a word is given as one word whose missing bytes are zero,
// so `look` must find nothing in zero bytes. A `look` that always returns false (one that
// gathers what it sees) makes a plain pass without early exits.
template <class Look> bool any_word(std::string_view text, Look look) {
    const char* s = text.data();
    const std::size_t n = text.size();
    if (n < sizeof(Word)) {
        Word word = 0;
        for (std::size_t i = 0; i < n; ++i) {
            word = word << 8 | static_cast<unsigned char>(s[i]);
        }
        return look(word);
    }
    for (std::size_t i = 0; i + sizeof(Word) <= n; i += sizeof(Word)) {
        if (look(load(s + i))) {
            return true;
        }
    }
    return look(load(s + n - sizeof(Word)));
}

} // namespace norvique::byte_scan
