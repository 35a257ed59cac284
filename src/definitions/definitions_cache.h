#pragma once
// The definitions of one file, kept from one evaluation to the next and read again only
// when the file may have changed: every load gives what reading the file at that moment
// (or, see CacheChecks, at a moment no one can tell from it) would give, without opening
// it when nothing has changed. No Qt.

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

// When a load looks whether the file may have changed.
//
// after_outside_io: only at the first load after the program read its input or wrote its
// output, the only ways the world outside can place a change of the file before or after
// an evaluation. Between two such moments nobody can tell when an evaluation ran (a
// program reading the file each time could have been held up by the scheduler just as
// long), and a change made before the text of a formula reached the program is seen by
// that formula. The program says when such I/O happened, through note_outside_io().
enum class CacheChecks { every_load, after_outside_io };

class DefinitionsCache {
public:
    explicit DefinitionsCache(std::filesystem::path path = kDefinitionsFileName,
                              CacheChecks checks = CacheChecks::every_load);
    ~DefinitionsCache();
    DefinitionsCache(const DefinitionsCache&) = delete;
    DefinitionsCache& operator=(const DefinitionsCache&) = delete;

    // What load_variables_and_functions(path) gives now, failures included. A failure of
    // the bytes (a bad line, not UTF-8, too many definitions) is kept like a result; a
    // failure to read them (a lease, an I/O error) is not, and the next call reads again.
    // The reference holds until the next call.
    const Expected<Definitions, std::string>& current();

    // What the engine resolves from current(), kept with it: resolved once per read of the
    // file. The reference holds until the next call of either. Asked for by every formula:
    // where nothing is due to be looked at (after_outside_io, no I/O since), the answer is
    // one check of a pointer.
    const ResolvedDefinitions& resolved() {
        if (fresh_ != nullptr) {
            return *fresh_;
        }
        return resolve_now();
    }

    // The same, as the engine's loader gives it.
    Expected<Definitions, std::string> load() { return current(); }

    // The program read from its input or wrote to its output (CacheChecks::after_outside_io):
    // the next load looks whether the file changed.
    void note_outside_io() {
        check_due_ = true;
        fresh_ = nullptr;
    }

    // How many times the file has been read so far.
    std::size_t reads() const { return reads_; }

private:
    const ResolvedDefinitions& resolve_now();

    std::filesystem::path path_;
    std::unique_ptr<ChangeWatch> watch_;
    // Each held where it was made: a resolved value points into the definitions it came
    // from, which move with their holder.
    std::unique_ptr<const Expected<Definitions, std::string>> kept_;
    std::unique_ptr<ResolvedDefinitions> resolved_; // from kept_, made at the first need
    // The definitions last resolved and what was resolved from them, until the next
    // resolving has taken what it can from them.
    std::unique_ptr<const Expected<Definitions, std::string>> earlier_;
    std::unique_ptr<ResolvedDefinitions> earlier_resolved_;
    std::size_t reads_ = 0;
    CacheChecks checks_;
    bool check_due_ = true;
    bool read_failed_ = false; // kept_ is a failure of the reading, to be tried again
    // resolved_, while the next load would give it without a look at the file; else null.
    const ResolvedDefinitions* fresh_ = nullptr;
};

} // namespace norvique
