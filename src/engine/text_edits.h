#pragma once
// Rewrites expressed as edits: byte ranges of a text and what replaces them. One list of
// edits can be applied to a bare text (the common, cheap path) or to a text that keeps,
// for each byte, the characters of the original formula it came from (needed only to
// place division marks).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "work_budget.h"

namespace norvique {

// Replaces the bytes [begin, end) of a text. Edits of one list are sorted and disjoint.
struct TextEdit {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::string replacement;
};
using TextEdits = std::vector<TextEdit>;

// Up to this long, a text is searched by a plain loop.
inline constexpr std::size_t kShortText = 64;

// Calls found(pos) for every occurrence of `needle`, found left to right without
// overlapping. An empty needle has none.
template <class Found>
void for_each_occurrence(std::string_view text, std::string_view needle, Found&& found) {
    if (needle.empty()) {
        return;
    }
    if (text.size() <= kShortText) {
        // A short text is looked over byte by byte: a call of the library's search costs
        // more than the whole of it.
        const char first = needle[0];
        const std::size_t last = text.size() < needle.size() ? 0 : text.size() - needle.size() + 1;
        for (std::size_t pos = 0; pos < last;) {
            if (text[pos] == first && text.compare(pos, needle.size(), needle) == 0) {
                found(pos);
                pos += needle.size();
            } else {
                ++pos;
            }
        }
        return;
    }
    for (std::size_t pos = text.find(needle); pos != std::string_view::npos;
         pos = text.find(needle, pos + needle.size())) {
        found(pos);
    }
}

// The edits that replace every occurrence of `needle` (for_each_occurrence) by
// `replacement`. An empty needle gives no edit.
TextEdits occurrence_edits(std::string_view text, std::string_view needle,
                           std::string_view replacement);
// The same into `edits`, which is cleared first and keeps its room: a caller that searches
// many texts in turn allocates once.
void occurrence_edits(std::string_view text, std::string_view needle, std::string_view replacement,
                      TextEdits& edits);

std::string apply_edits(std::string_view text, const TextEdits& edits);

// Size of the text once the edits are applied.
std::size_t edited_size(std::size_t text_size, const TextEdits& edits);

// A text that rewrites can change in place.
class EditableText {
public:
    virtual ~EditableText() = default;
    virtual std::string_view str() const = 0;
    virtual void apply(const TextEdits& edits) = 0;
    // Whether the text is its bytes and nothing more: become() then stands for any edits
    // that would lead to the same bytes, and a rewrite of many steps may make them aside.
    virtual bool is_bytes_only() const { return false; }
    // Only for a text whose bytes are all it holds: it becomes `bytes`, whose room it
    // takes, leaving its own room in `bytes` for the next one.
    virtual void become(std::string& bytes) { (void)bytes; }
};

// Most texts go through every rewrite unchanged: a borrowed text is read where it lies and
// copied only by its first edit.
class PlainText final : public EditableText {
public:
    struct Borrowed {};

    explicit PlainText(std::string text) : owned_(std::move(text)), view_(owned_) {}
    // `text` must outlive the object or its first edit.
    PlainText(Borrowed, std::string_view text) : view_(text) {}
    PlainText(const PlainText&) = delete;
    PlainText& operator=(const PlainText&) = delete;

    std::string_view str() const override { return view_; }
    void apply(const TextEdits& edits) override;
    bool is_bytes_only() const override { return true; }
    void become(std::string& bytes) override;
    std::string take();

private:
    std::string owned_;
    std::string_view view_; // owned_, or the borrowed text before the first edit
};

// Characters [begin, end) of the original text.
struct OriginSpan {
    std::uint32_t begin = 0;
    std::uint32_t end = 0;
};

// A text with, for each byte, the span of original characters that produced it. A kept
// byte keeps its span; the bytes of a replacement all get the union of the spans of the
// bytes they replace (so a replacement inside an earlier one maps to the earlier span).
class TrackedText final : public EditableText {
public:
    explicit TrackedText(std::string_view original);
    std::string_view str() const override { return text_; }
    void apply(const TextEdits& edits) override;
    // One span per character (code point) of the current text.
    std::vector<OriginSpan> character_origin() const;
    // One span per byte of the current text.
    const std::vector<OriginSpan>& byte_origin() const { return origin_; }

private:
    std::string text_;
    std::vector<OriginSpan> origin_; // one per byte
};

// Applies the edits and charges the size of the text they produce to the budget; false
// (text unchanged) when the budget cannot pay for it. No edit costs nothing.
bool apply_charged(EditableText& text, const TextEdits& edits, WorkBudget& budget);

// Takes `bytes` from the budget's substituted bytes; false when too few are left. Inline:
// a search of many names charges each of them.
inline bool charge_substitution(WorkBudget& budget, std::size_t bytes) {
    if (bytes > budget.substituted_bytes) {
        return false;
    }
    budget.substituted_bytes -= bytes;
    return true;
}

// Takes `bytes` from the budget's scanned bytes; false when too few are left.
inline bool charge_scan(WorkBudget& budget, std::size_t bytes) {
    if (bytes > budget.scanned_bytes) {
        return false;
    }
    budget.scanned_bytes -= bytes;
    return true;
}

} // namespace norvique
