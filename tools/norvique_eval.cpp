// norvique-eval: evaluates formulas from the command line or standard input, with the
// definitions file of the working directory, as the window's "Evaluer" would.

#include <iostream>
#include <string>
#include <vector>

#include "definitions_cache.h"
#include "eval_cli.h"

int main(int argc, char** argv) {
    // The streams are not shared with stdio: input comes in the stream's own blocks (a
    // few hundred reads for 100,000 formulas) and output in the evaluator's big blocks.
    std::ios::sync_with_stdio(false);
    std::cin.tie(nullptr);
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    // The file of the working directory as it is at each evaluation, as far as anyone
    // outside can tell: the cache looks for changes after each read of the input and each
    // write of the output, and opens the file again only when it did change.
    norvique::DefinitionsCache cache(norvique::kDefinitionsFileName,
                                     norvique::CacheChecks::after_outside_io);
    const norvique::DefinitionsSource definitions(
        [&cache]() -> const norvique::ResolvedDefinitions& { return cache.resolved(); });
    return norvique::run_eval_cli(args, std::cin, std::cout, std::cerr, definitions,
                                  [&cache] { cache.note_outside_io(); });
}
