#pragma once
// The definitions file: its readers and its default content. No Qt.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "evaluation.h"
#include "expected.h"
#include "status.h"

namespace norvique {

inline constexpr std::string_view kDefinitionsFileName = "VARIABLES.TXT";

// Reads the file once into the two tables. Nothing by that name: two empty tables. Fails
// with a French description naming the line and the cause ("VARIABLES.TXT, ligne 3 : plus
// d'un signe « = »"), or why the file could not be read.
Expected<Definitions, std::string>
load_variables_and_functions(const std::filesystem::path& path = kDefinitionsFileName);

// The function heads ("Calcul_TTC[Base;Taux]") and the variable names, in file order, for
// the window's lists. Empty when the file is absent, unreadable or not UTF-8.
std::vector<std::string>
load_functions_from_file(const std::filesystem::path& path = kDefinitionsFileName);
std::vector<std::string>
load_variables_from_file(const std::filesystem::path& path = kDefinitionsFileName);

// Both lists from one read of the file, as the two readers above give them.
struct DefinitionNames {
    std::vector<std::string> functions;
    std::vector<std::string> variables;
};
DefinitionNames load_definition_names(const std::filesystem::path& path = kDefinitionsFileName);

// The six lines that a new definitions file holds.
extern const std::array<std::string_view, 6> kDefaultDefinitionsLines;

// The default content, each line ended by the platform's line end.
std::string default_definitions_content();

// Creates the file with the default content when nothing by that name exists; an
// existing file (even empty, even a folder) is never touched.
Expected<CreateOutcome, std::string>
create_default_definitions_file(const std::filesystem::path& path = kDefinitionsFileName);

} // namespace norvique
