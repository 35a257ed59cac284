#include "bench_support.h"

#include <unistd.h>

#include <fstream>
#include <utility>

#include "definitions_file.h"

namespace norvique::bench {

ScratchFolder::ScratchFolder()
    : path_(std::filesystem::temp_directory_path() /
            ("norvique-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::write_definitions(std::string_view content) const {
    const std::filesystem::path file = path_ / kDefinitionsFileName;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(content.data(), static_cast<std::streamsize>(content.size()));
    return file;
}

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
