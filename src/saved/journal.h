#pragma once
// The calculation journal, appended to, emptied and handed to the editor; never read.

#include <filesystem>
#include <string>
#include <string_view>

#include "number.h"
#include "status.h"

namespace norvique {

inline constexpr std::string_view kJournalFileName = "JOURNALISATION.TXT";

// "1.5 + 2 = 3,5" and the platform's line end; UTF-8. The formula's line breaks are
// written as platform line ends.
std::string journal_entry(std::string_view formula, const Number& value);

// Appends the entry, encoded whole in the system's encoding before anything is written,
// in one write; else a French description of the failure, the file left as it was.
Status log_calculation(std::string_view formula, const Number& value,
                       const std::filesystem::path& path = kJournalFileName);

// The same with the encoding named (an iconv codeset) instead of the system's.
Status log_calculation(std::string_view formula, const Number& value,
                       const std::filesystem::path& path, const std::string& codeset);

// Empties the journal (an absent file is created empty).
Status clear_log_file(const std::filesystem::path& path = kJournalFileName);

} // namespace norvique
