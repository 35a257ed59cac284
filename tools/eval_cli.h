#pragma once
// The command-line evaluator: its options, where its formulas come from, and the one
// output line that each formula gives. No Qt; the program's main only wires the streams.

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "evaluation.h"

namespace norvique {

inline constexpr int kEvalExitAllResults = 0;
inline constexpr int kEvalExitSomeMessage = 1;
inline constexpr int kEvalExitUsageError = 2;

// Told each time the evaluator has taken more of `in` or written to `out`: the moments at
// which the world outside can see how far it got.
using OutsideIoObserver = std::function<void()>;

// Runs the evaluator with the arguments that follow the program name. The formulas are
// the arguments that are not options, or else the records of `in`; each gives one line
// on `out`, and `definitions` is consulted anew by each of them. Returns the exit
// status: 0 when every formula gave a result, 1 when any gave a message, 2 on a usage
// error (usage on `err`) or when the output cannot be written.
int run_eval_cli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err, const DefinitionsSource& definitions,
                 const OutsideIoObserver& outside_io = {});

// The same, with the definitions loaded anew by each formula.
int run_eval_cli(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                 std::ostream& err, const DefinitionsLoader& load_definitions);

} // namespace norvique
