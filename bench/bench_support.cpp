#include "bench_support.h"

#include <utility>

#include "definitions_file.h"

namespace norvique::bench {

DefinitionsLoader no_definitions_loader() {
    return [] { return Expected<Definitions, std::string>(Definitions{}); };
}

DefinitionsLoader file_loader(std::filesystem::path path) {
    return [path = std::move(path)] { return load_variables_and_functions(path); };
}

bool check_result(benchmark::State& state, std::string_view formula,
                  const DefinitionsLoader& loader) {
    const EvaluationOutcome outcome = evaluate_formula(formula, loader);
    if (outcome.kind == OutcomeKind::result) {
        return true;
    }
    state.SkipWithError(("no result: " + outcome.message).c_str());
    return false;
}

} // namespace norvique::bench
