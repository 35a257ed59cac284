#include "memory_file.h"

#include <utility>

#include "file_names.h"
#include "files.h"
#include "lines.h"
#include "system_encoding.h"
#include "text.h"

namespace norvique {

namespace {

// Five numbers and what a hand may add below them; a larger file is no memory file.
constexpr std::uint64_t kLargestMemoryFile = kMebibyte;

bool is_slot_number(int slot) {
    return slot >= 1 && slot <= kMemorySlotCount;
}

Status write_memory_lines(const std::vector<std::string>& lines, const std::filesystem::path& path,
                          const std::string& codeset) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += platform_line_end();
    }
    Expected<std::string, std::string> bytes = encode_to_codeset(text, codeset);
    if (!bytes) {
        return file_message(path, bytes.error());
    }
    return rewrite_file_atomically(path, bytes.value());
}

} // namespace

Expected<std::vector<std::string>, std::string> read_memory_lines(const std::filesystem::path& path,
                                                                  const std::string& codeset) {
    Expected<std::string, std::string> bytes = read_whole_file(path, kLargestMemoryFile);
    if (!bytes) {
        return bytes.error();
    }
    Expected<std::string, std::string> text = decode_from_codeset(bytes.value(), codeset);
    if (!text) {
        return file_message(path, text.error());
    }
    std::vector<std::string> lines;
    for (std::string_view line : split_lines(text.value())) {
        lines.emplace_back(line);
    }
    return lines;
}

Expected<std::vector<std::string>, std::string>
read_memory_lines(const std::filesystem::path& path) {
    return read_memory_lines(path, system_codeset());
}

MemorySlots memory_slots_from_lines(const std::vector<std::string>& lines) {
    MemorySlots slots;
    for (std::size_t i = 0; i < slots.size() && i < lines.size(); ++i) {
        // trim() needs valid UTF-8; decoded lines always are.
        if (!is_valid_utf8(lines[i])) {
            continue;
        }
        const std::string_view text = trim(lines[i]);
        if (!text.empty()) {
            slots[i] = std::string(text);
        }
    }
    return slots;
}

Expected<MemorySlots, std::string> open_memory_slots(const std::filesystem::path& path) {
    {
        // A window killed in the middle of a store left its temporary file behind; with
        // the lock held, no store of another window is under way.
        Expected<FolderLock, std::string> lock = lock_folder_of(path);
        if (lock) {
            remove_leftover_temporaries(path, lock.value());
        }
    }
    if (Status created = create_file_if_absent(path); !created) {
        return std::move(created).error();
    }
    Expected<std::vector<std::string>, std::string> lines = read_memory_lines(path);
    if (!lines) {
        return lines.error();
    }
    return memory_slots_from_lines(lines.value());
}

Status store_in_memory(int slot, std::string_view text, const std::filesystem::path& path,
                       const std::string& codeset) {
    if (!is_slot_number(slot)) {
        return "la case mémoire " + std::to_string(slot) + " n'existe pas";
    }
    // A line break would shift every later slot.
    if (text.find_first_of(kLineEndBytes) != std::string_view::npos) {
        return std::string("une case mémoire ne tient que sur une ligne");
    }
    // Read, change and rewrite as one step across windows: a slot that another window
    // stored meanwhile is kept.
    Expected<FolderLock, std::string> lock = lock_folder_of(path);
    if (!lock) {
        return std::move(lock).error();
    }
    // A file that cannot be read is left as it is, even if it is absent.
    Expected<std::vector<std::string>, std::string> lines = read_memory_lines(path, codeset);
    if (!lines) {
        return lines.error();
    }
    std::vector<std::string>& content = lines.value();
    if (content.size() < static_cast<std::size_t>(kMemorySlotCount)) {
        content.resize(kMemorySlotCount);
    }
    content[static_cast<std::size_t>(slot - 1)] = std::string(text);
    return write_memory_lines(content, path, codeset);
}

Status store_in_memory(int slot, std::string_view text, const std::filesystem::path& path) {
    return store_in_memory(slot, text, path, system_codeset());
}

std::optional<std::string> recall_memory_slot(int slot, const std::filesystem::path& path) {
    if (!is_slot_number(slot)) {
        return std::nullopt;
    }
    Expected<std::vector<std::string>, std::string> lines = read_memory_lines(path);
    if (!lines) {
        return std::nullopt;
    }
    return memory_slots_from_lines(lines.value())[static_cast<std::size_t>(slot - 1)];
}

Status clear_memory_file(const std::filesystem::path& path) {
    Expected<FolderLock, std::string> lock = lock_folder_of(path);
    if (!lock) {
        return std::move(lock).error();
    }
    return write_memory_lines(std::vector<std::string>(kMemorySlotCount), path, system_codeset());
}

} // namespace norvique
