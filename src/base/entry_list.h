#pragma once
// A list of entries read from a text, each a line of it and its name, which is where the
// line starts (a definition's left side), kept as places in one copy of that text: a text of
// 100,000 lines costs no text object per entry, and copying the list costs two counters. The
// window's two lists of the definitions file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace norvique {

// A line shown for an entry is cut to this many characters, followed by "…".
inline constexpr std::size_t kLongestListLine = 200;

class EntryList {
public:
    // Where an entry lies in the text (the texts read are far below 4 GiB): its line, whose
    // first name_size bytes are its name.
    struct Entry {
        std::uint32_t line_begin;
        std::uint32_t line_size;
        std::uint32_t name_size;
    };

    EntryList() = default;
    // Each entry's places must lie inside `text`.
    EntryList(std::shared_ptr<const std::string> text,
              std::shared_ptr<const std::vector<Entry>> entries)
        : text_(std::move(text)), entries_(std::move(entries)) {}

    std::size_t size() const { return entries_ ? entries_->size() : 0; }
    bool empty() const { return size() == 0; }
    std::string_view name(std::size_t i) const;
    // The entry's line as shown, in a tooltip say: cut to kLongestListLine characters
    // followed by "…" (on a character boundary; the text is UTF-8).
    std::string shown_line(std::size_t i) const;
    // Every name, every shown line, in order.
    std::vector<std::string> names() const;
    std::vector<std::string> shown_lines() const;

private:
    std::string_view line(std::size_t i) const;

    std::shared_ptr<const std::string> text_;
    std::shared_ptr<const std::vector<Entry>> entries_;
};

} // namespace norvique
