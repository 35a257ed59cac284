#pragma once
// The definitions of one file, kept from one evaluation to the next and read again only
// when the file may have changed: every load gives what reading the file at that moment
// would give, without opening it when nothing has changed. No Qt.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "definitions_file.h"
#include "evaluation.h"
#include "expected.h"

namespace norvique {

class ChangeWatch;

class DefinitionsCache {
public:
    explicit DefinitionsCache(std::filesystem::path path = kDefinitionsFileName);
    ~DefinitionsCache();
    DefinitionsCache(const DefinitionsCache&) = delete;
    DefinitionsCache& operator=(const DefinitionsCache&) = delete;

    // What load_variables_and_functions(path) gives now, failures included. The reference
    // holds until the next call.
    const Expected<Definitions, std::string>& current();

    // The same, as the engine's loader gives it.
    Expected<Definitions, std::string> load() { return current(); }

    // How many times the file has been read so far.
    std::size_t reads() const { return reads_; }

private:
    std::filesystem::path path_;
    std::unique_ptr<ChangeWatch> watch_;
    std::optional<Expected<Definitions, std::string>> kept_;
    std::size_t reads_ = 0;
};

} // namespace norvique
