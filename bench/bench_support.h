#pragma once
// What the benchmarks share: a scratch folder for definitions files and the loaders.

#include <filesystem>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "evaluation.h"

namespace norvique::bench {

// A folder of its own under the temporary folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes a definitions file into the folder and gives its path.
    std::filesystem::path write_definitions(std::string_view content) const;

private:
    std::filesystem::path path_;
};

// No definitions at all, without touching the disk.
DefinitionsLoader no_definitions_loader();

// The file at `path`, read from disk at every call as the window does.
DefinitionsLoader file_loader(std::filesystem::path path);

// Marks the benchmark as failed unless the formula gives a result.
bool check_result(benchmark::State& state, std::string_view formula,
                  const DefinitionsLoader& loader);

} // namespace norvique::bench
