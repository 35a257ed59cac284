#pragma once
// The five memory slots kept in MEMOIRE.TXT, line i holding slot i.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expected.h"
#include "status.h"

namespace norvique {

inline constexpr std::string_view kMemoryFileName = "MEMOIRE.TXT";
inline constexpr int kMemorySlotCount = 5;

// What each slot holds: the line trimmed, or nothing for an absent or blank line.
using MemorySlots = std::array<std::optional<std::string>, kMemorySlotCount>;

// The lines of the file, decoded to UTF-8.
Expected<std::vector<std::string>, std::string>
read_memory_lines(const std::filesystem::path& path = kMemoryFileName);

// The same with the encoding named (an iconv codeset) instead of the system's.
Expected<std::vector<std::string>, std::string> read_memory_lines(const std::filesystem::path& path,
                                                                  const std::string& codeset);

MemorySlots memory_slots_from_lines(const std::vector<std::string>& lines);

// Creates the file empty when absent, then reads the slots (start-up).
Expected<MemorySlots, std::string>
open_memory_slots(const std::filesystem::path& path = kMemoryFileName);

// Slot `slot` (1 to 5) takes `text`; lines past the fifth are kept; the file is rewritten
// atomically; else a French description, the file left as it was.
Status store_in_memory(int slot, std::string_view text,
                       const std::filesystem::path& path = kMemoryFileName);

Status store_in_memory(int slot, std::string_view text, const std::filesystem::path& path,
                       const std::string& codeset);

// The text of slot `slot` as the file holds it now; nullopt when blank or unreadable.
std::optional<std::string> recall_memory_slot(int slot,
                                              const std::filesystem::path& path = kMemoryFileName);

// Five empty lines, nothing else.
Status clear_memory_file(const std::filesystem::path& path = kMemoryFileName);

} // namespace norvique
