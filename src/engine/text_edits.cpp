/*
 * Finds the occurrences of a name, turns them into a sorted list of edits, and builds the edited
 * text in one pass from left to right. The edits' positions all refer to the text before any of
 * them, so a list fits only the text it was made from. Callers with a budget go through
 * apply_charged(), which pays first and then lets the text object apply the list to its bytes, and
 * in TrackedText to its origins too.
 */
#include "text_edits.h"

#include <algorithm>

namespace norvique {

TextEdits occurrence_edits(std::string_view text, std::string_view needle,
                           std::string_view replacement) {
    TextEdits edits;
    occurrence_edits(text, needle, replacement, edits);
    return edits;
}

void occurrence_edits(std::string_view text, std::string_view needle, std::string_view replacement,
                      TextEdits& edits) {
    edits.clear();
    for_each_occurrence(text, needle, [&](std::size_t pos) {
        edits.push_back({pos, pos + needle.size(), std::string(replacement)});
    });
}

std::size_t edited_size(std::size_t text_size, const TextEdits& edits) {
    std::size_t size = text_size;
    for (const TextEdit& edit : edits) {
        // The removed length goes first: disjoint edits never remove more than the text holds, so
        // the unsigned size cannot wrap. Ten bytes with [2, 5) replaced by one byte give 10 - 3 +
        // 1 = 8.
        size = size - (edit.end - edit.begin) + edit.replacement.size();
    }
    return size;
}

std::string apply_edits(std::string_view text, const TextEdits& edits) {
    std::string out;
    out.reserve(edited_size(text.size(), edits));
    std::size_t kept_from = 0;
    for (const TextEdit& edit : edits) {
        // Needs sorted, disjoint edits: a begin before kept_from would wrap the unsigned length.
        out.append(text.substr(kept_from, edit.begin - kept_from));
        out += edit.replacement;
        kept_from = edit.end;
    }
    out.append(text.substr(kept_from));
    return out;
}

void PlainText::apply(const TextEdits& edits) {
    if (!edits.empty()) {
        // view_ may point into owned_, so the result is built as a separate string before owned_
        // is overwritten.
        owned_ = apply_edits(view_, edits);
        view_ = owned_;
    }
}

void PlainText::become(std::string& bytes) {
    owned_.swap(bytes);
    view_ = owned_;
}

std::string PlainText::take() {
    // Equal data pointers mean the view is on owned_, which can be moved out; a borrowed text is
    // copied instead.
    std::string text = view_.data() == owned_.data() ? std::move(owned_) : std::string(view_);
    owned_.clear();
    view_ = owned_;
    return text;
}

TrackedText::TrackedText(std::string_view original) : text_(original) {
    origin_.reserve(text_.size());
    std::uint32_t character = 0;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        // UTF-8 continuation bytes (10xxxxxx) keep the number of the character they belong to:
        // "é=" gives [0, 1), [0, 1), [1, 2).
        const bool continuation = (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80;
        if (!continuation && i > 0) {
            ++character;
        }
        origin_.push_back({character, character + 1});
    }
}

void TrackedText::apply(const TextEdits& edits) {
    if (edits.empty()) {
        return;
    }
    std::vector<OriginSpan> origin;
    origin.reserve(edited_size(text_.size(), edits));
    std::size_t kept_from = 0;
    for (const TextEdit& edit : edits) {
        origin.insert(origin.end(), origin_.begin() + static_cast<std::ptrdiff_t>(kept_from),
                      origin_.begin() + static_cast<std::ptrdiff_t>(edit.begin));
        // Reads the first replaced byte's span, so begin must be the index of an existing byte.
        // Replacing bytes of spans [2, 3) and [3, 4) gives each new byte [2, 4).
        OriginSpan joined = origin_[edit.begin];
        for (std::size_t i = edit.begin + 1; i < edit.end; ++i) {
            joined.begin = std::min(joined.begin, origin_[i].begin);
            joined.end = std::max(joined.end, origin_[i].end);
        }
        origin.insert(origin.end(), edit.replacement.size(), joined);
        kept_from = edit.end;
    }
    origin.insert(origin.end(), origin_.begin() + static_cast<std::ptrdiff_t>(kept_from),
                  origin_.end());
    text_ = apply_edits(text_, edits);
    origin_ = std::move(origin);
}

std::vector<OriginSpan> TrackedText::character_origin() const {
    std::vector<OriginSpan> out;
    for (std::size_t i = 0; i < text_.size(); ++i) {
        if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) {
            out.push_back(origin_[i]);
        }
    }
    return out;
}

bool apply_charged(EditableText& text, const TextEdits& edits, WorkBudget& budget) {
    if (edits.empty()) {
        return true;
    }
    // The whole resulting text is charged, not just the inserted bytes: one byte of 100 replaced
    // by three costs 102.
    if (!charge_substitution(budget, edited_size(text.str().size(), edits))) {
        return false;
    }
    text.apply(edits);
    return true;
}

} // namespace norvique
