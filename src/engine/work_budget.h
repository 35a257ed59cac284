#pragma once
// Limits on the work of one evaluation, so that no formula and no definitions file can
// make it run for long or take much memory. One budget is shared by every computation and
// substitution of an evaluation; running out is a failure, never a hang.

#include <cstddef>
#include <cstdint>

namespace norvique {

// Integers are exact up to this many bits (a little over 1,200,000 decimal digits).
#ifdef NORVIQUE_FUZZ_BUDGETS
inline constexpr std::uint64_t kMaxIntegerBits = 40'000;
#else
inline constexpr std::uint64_t kMaxIntegerBits = 4'000'000;
#endif

// The most bytes a formula may have: about 40 bytes of memory go with each of them.
inline constexpr std::size_t kMaxFormulaBytes = 4u << 20;

// The most text the evaluator reads in one evaluation, formula and definitions together.
inline constexpr std::uint64_t kMaxEvaluatedBytes = 8u << 20;

// The most variables that one evaluation resolves: each costs time and memory, at every
// evaluation, whether the formula uses it or not.
inline constexpr std::size_t kMaxVariables = 100'000;

// The decimal text of a big integer costs about this many times the bits of integer
// results that the budget counts for one power of the same size (GMP's conversion is
// several times slower than a multiplication).
inline constexpr std::uint64_t kTextConversionWeight = 10;

// Reading a long decimal text into a big integer costs about this many times the bits of
// the integer, as the budget counts them for a power of that size.
inline constexpr std::uint64_t kTextReadingWeight = 3;

// A pass over a big integer (a sum, or a product by one word) costs GMP about this many
// times less, per bit, than the budget counts for a power with a result of that size.
inline constexpr std::uint64_t kLinearWorkShare = 64;

// A remainder of big integers costs about this many times the dividend's bits, as the
// budget counts them for a power with a result of that size.
inline constexpr std::uint64_t kDivisionWeight = 2;

struct WorkBudget {
    // Bits of big-integer results that the evaluation may still produce (sum over all
    // operations whose result exceeds 64 bits), and the bits that a quotient or a
    // remainder of big integers is worth in work (see kDivisionWeight).
#ifdef NORVIQUE_FUZZ_BUDGETS
    std::uint64_t integer_bits = 4'000'000;
#else
    std::uint64_t integer_bits = 100'000'000;
#endif
    // Bytes of text that substitutions (variables, parameters, call results) may still
    // produce, in all.
#ifdef NORVIQUE_FUZZ_BUDGETS
    std::uint64_t substituted_bytes = 64u << 10;
#else
    std::uint64_t substituted_bytes = 16u << 20;
#endif
    // Function calls that the evaluation may still evaluate, nested ones included.
#ifdef NORVIQUE_FUZZ_BUDGETS
    std::uint64_t calls = 1'000;
#else
    std::uint64_t calls = 100'000;
#endif
    // Bytes of text that the evaluator may still read, over every computation of the
    // evaluation: each byte can become a step of the compiled formula, with its share of
    // time and of some tens of bytes of memory.
    std::uint64_t evaluated_bytes = kMaxEvaluatedBytes;
    // Bytes of text that the substitutions may still look at, over every search of a
    // name, a parameter or a call text: searching every call text of a huge formula, or
    // every name of a huge table in what the names before it left, must end.
#ifdef NORVIQUE_FUZZ_BUDGETS
    std::uint64_t scanned_bytes = 8u << 20;
#else
    std::uint64_t scanned_bytes = 512u << 20;
#endif
};

// How deep function calls may nest before the evaluation stops.
inline constexpr int kMaxCallDepth = 64;

} // namespace norvique
