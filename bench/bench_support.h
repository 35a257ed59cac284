#pragma once
// What the benchmarks share: the loaders, beside the definitions files and the scratch
// folder of definitions_files.h.

#include <filesystem>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "definitions_files.h"
#include "evaluation.h"

namespace norvique::bench {

// No definitions at all, without touching the disk.
DefinitionsLoader no_definitions_loader();

// The file at `path`, read from disk at every call as the window does.
DefinitionsLoader file_loader(std::filesystem::path path);

// Marks the benchmark as failed unless the formula gives a result.
bool check_result(benchmark::State& state, std::string_view formula,
                  const DefinitionsLoader& loader);

} // namespace norvique::bench
