#pragma once
// Every name of a table in one Aho-Corasick automaton: one pass over a text, whatever the
// number and the lengths of the names, tells which of them occur in it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "name_list.h"

namespace norvique {

class NameAutomaton {
public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    NameAutomaton() = default;
    // The first `count` names, in table order; an empty name is never found.
    NameAutomaton(const NameList& names, std::size_t count);

    // The longest name's length: an occurrence that touches a range of a text lies within
    // that many bytes less one on either side of it.
    std::size_t longest() const { return longest_; }

    // Calls found(index) for the table index of every name that occurs in the text, each
    // index once, in no particular order. Costs one step per byte and one per name found.
    template <class Found> void find_names(std::string_view text, Found&& found) const {
        const std::uint32_t pass = next_pass();
        std::uint32_t state = 0;
        for (const char c : text) {
            state = step(state, static_cast<unsigned char>(c));
            // The names ending here are those of the terminal states on the failure chain;
            // a state met before in this pass had all of its chain told then.
            for (std::uint32_t t = states_[state].report; t != kNone && seen_[t] != pass;
                 t = states_[states_[t].fail].report) {
                seen_[t] = pass;
                for (std::uint32_t i = states_[t].first_name; i != kNone; i = next_same_name(i)) {
                    found(i);
                }
            }
        }
    }

private:
    std::uint32_t step(std::uint32_t state, unsigned char c) const {
        while (state != 0) {
            if (const std::uint32_t next = child(state, c); next != kNone) {
                return next;
            }
            state = states_[state].fail;
        }
        return root_[c];
    }
    // Kept in the header: it is the step of every byte of every text searched, and a call
    // costs as much as the search of a state's few bytes.
    std::uint32_t child(std::uint32_t state, unsigned char c) const {
        const unsigned char* begin = edge_bytes_.data() + states_[state].edges;
        const unsigned char* end = edge_bytes_.data() + states_[state + 1].edges;
        const unsigned char* at =
            end - begin <= 8 ? std::find(begin, end, c) : std::lower_bound(begin, end, c);
        if (at == end || *at != c) {
            return kNone;
        }
        return edge_targets_[static_cast<std::size_t>(at - edge_bytes_.data())];
    }
    std::uint32_t next_same_name(std::uint32_t i) const {
        return same_name_.empty() ? kNone : same_name_[i];
    }
    std::uint32_t next_pass() const;

    struct State {
        // The state's transitions are edge_bytes_/edge_targets_[edges, next state's edges),
        // sorted by byte; the root's are also in root_, one per byte (0 for none).
        std::uint32_t edges = 0;
        std::uint32_t fail = 0;
        // The nearest state on the failure chain, the state itself included, at which a
        // name ends; kNone when there is none.
        std::uint32_t report = kNone;
        // The first table index of the name ending at the state (see same_name_).
        std::uint32_t first_name = kNone;
    };
    // One more than the states, for the end of the last one's transitions.
    std::vector<State> states_;
    std::vector<unsigned char> edge_bytes_;
    std::vector<std::uint32_t> edge_targets_;
    std::uint32_t root_[256] = {};
    // The next table index of the same name after each index; empty when no name is
    // there twice, as in a table of distinct names.
    std::vector<std::uint32_t> same_name_;
    std::size_t longest_ = 0;
    // The pass that last told each state's names; kept between passes so that a pass
    // costs nothing for the states it does not meet.
    mutable std::vector<std::uint32_t> seen_;
    mutable std::uint32_t pass_ = 0;
};

} // namespace norvique
