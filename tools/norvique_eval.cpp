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
    // The file of the working directory as it is at each evaluation; the cache opens it
    // again only when it may have changed.
    norvique::DefinitionsCache definitions(norvique::kDefinitionsFileName);
    const norvique::DefinitionsLoader loader = [&definitions] { return definitions.load(); };
    return norvique::run_eval_cli(args, std::cin, std::cout, std::cerr, loader);
}
