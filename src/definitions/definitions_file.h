#pragma once
// The definitions file: its readers and its default content. No Qt.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "entry_list.h"
#include "evaluation.h"
#include "expected.h"
#include "status.h"

namespace norvique {

inline constexpr std::string_view kDefinitionsFileName = "VARIABLES.TXT";

// The most functions a definitions file may define; the variables are bounded by the
// evaluation's own limit (kMaxVariables). Both far beyond a file written by hand, and each
// definition costs memory at every read.
inline constexpr std::size_t kMaxFunctions = 100'000;

// Reads the file once into the two tables. Nothing by that name: two empty tables. Fails
// with a French description naming the line and the cause ("VARIABLES.TXT, ligne 3 : plus
// d'un signe « = »"), because it defines more variables or functions than the limits,
// because it is not UTF-8 ("VARIABLES.TXT est en UTF-16 : enregistrez-le en UTF-8"), or why
// the file could not be read.
Expected<Definitions, std::string>
load_variables_and_functions(const std::filesystem::path& path = kDefinitionsFileName);

// The same load, and whether its failure is the reading's (a lease another program holds on
// the file, an I/O error, a refused access) rather than the bytes': such a failure can go
// away without the file changing, where a failure of the bytes lasts as long as they do.
struct DefinitionsReading {
    Expected<Definitions, std::string> loaded;
    bool read_failed = false;
};
DefinitionsReading read_definitions(const std::filesystem::path& path = kDefinitionsFileName);

// The function heads ("Calcul_TTC[Base;Taux]") and the variable names, in file order, for
// the window's lists. Empty when the file is absent, unreadable or not UTF-8.
std::vector<std::string>
load_functions_from_file(const std::filesystem::path& path = kDefinitionsFileName);
std::vector<std::string>
load_variables_from_file(const std::filesystem::path& path = kDefinitionsFileName);

// Both lists from one reading of the file, in one pass over its lines. Empty when the file
// is absent, unreadable or not UTF-8.
// Each entry's line is the definition line, trimmed.
struct DefinitionLists {
    EntryList functions;
    EntryList variables;
};
DefinitionLists load_definition_lists(const std::filesystem::path& path = kDefinitionsFileName);

// The same three readers on the file's bytes as read from disk; the file readers above
// are these once the file is read. `shown_name` names the file in the messages.
Expected<Definitions, std::string> definitions_from_text(std::string_view bytes,
                                                         const std::filesystem::path& shown_name);
std::vector<std::string> function_heads_from_text(std::string_view bytes);
std::vector<std::string> variable_names_from_text(std::string_view bytes);

// The six lines that a new definitions file holds.
extern const std::array<std::string_view, 6> kDefaultDefinitionsLines;

// The default content, each line ended by the platform's line end.
std::string default_definitions_content();

// Creates the file with the default content when nothing by that name exists; an
// existing file (even empty, even a folder) is never touched.
Expected<CreateOutcome, std::string>
create_default_definitions_file(const std::filesystem::path& path = kDefinitionsFileName);

} // namespace norvique
