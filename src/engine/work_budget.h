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

struct WorkBudget {
    // Bits of big-integer results that the evaluation may still produce (sum over all
    // operations whose result exceeds 64 bits).
#ifdef NORVIQUE_FUZZ_BUDGETS
    std::uint64_t integer_bits = 4'000'000;
#else
    std::uint64_t integer_bits = 400'000'000;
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
};

// How deep function calls may nest before the evaluation stops.
inline constexpr int kMaxCallDepth = 64;

} // namespace norvique
