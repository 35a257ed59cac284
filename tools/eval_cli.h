#pragma once
// The command-line evaluator: its options, where its formulas come from, and the one
// output line that each formula gives. No Qt; the program's main only wires the streams.

#include <cstddef>
#include <filesystem>
#include <iosfwd>
#include <optional>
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

// Where the records come from when it is not a stream: the program's standard input, read
// straight into the evaluator's own block, with no stream's buffer to copy it from.
class RecordInput {
public:
    // Whether more bytes are at hand, so that reading them does not wait: when none are,
    // the lines so far are written out first.
    virtual bool at_hand() = 0;
    // Up to `room` bytes into `into`, what is at hand or else what comes first: 0 at the
    // end of the input, nothing when it cannot be read.
    virtual std::optional<std::size_t> read(char* into, std::size_t room) = 0;

protected:
    ~RecordInput() = default;
};

// The same with the records of `in`.
int run_eval_program(const std::vector<std::string>& args, RecordInput& in, std::ostream& out,
                     std::ostream& err, DefinitionsCache& cache);

} // namespace norvique
