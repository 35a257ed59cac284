#pragma once
// The command-line evaluator: its options, where its formulas come from, and the one
// output line that each formula gives. No Qt; the program's main only wires the streams.

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace norvique {

class DefinitionsCache;

inline constexpr int kEvalExitAllResults = 0;
inline constexpr int kEvalExitSomeMessage = 1;
inline constexpr int kEvalExitUsageError = 2;

// Runs norvique-eval, as its main() does, with the arguments that follow the program name.
// The formulas are the arguments that are not options, or else the records of `in`;
// each gives one line on `out`, with the definitions of `definitions_file` as they are
// when it is evaluated. Those are kept resolved from one formula to the next and looked
// at again after each read of `in` and each write to `out`, the only moments at which
// the world outside can tell how far the batch got. Returns the exit status: 0 when
// every formula gave a result, 1 when any gave a message, 2 on a usage error (usage on
// `err`) or when the input cannot be read or the output written.
int run_eval_program(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                     std::ostream& err, const std::filesystem::path& definitions_file);

// The same with the definitions kept in `cache` (made with CacheChecks::after_outside_io),
// which the caller owns: the program's main keeps it to the end of the process.
int run_eval_program(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                     std::ostream& err, DefinitionsCache& cache);

} // namespace norvique
