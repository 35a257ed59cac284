#include "name_automaton.h"

#include <algorithm>
#include <utility>

namespace norvique {

NameAutomaton::NameAutomaton(const std::vector<std::string>& names) {
    // The trie first, each state's transitions sorted by byte.
    std::vector<std::vector<std::pair<unsigned char, std::uint32_t>>> trie(1);
    std::vector<std::uint32_t> last_name(1, kNone);
    first_name_.push_back(kNone);
    same_name_.assign(names.size(), kNone);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[i];
        if (name.empty()) {
            continue;
        }
        longest_ = std::max(longest_, name.size());
        std::uint32_t state = 0;
        for (const char byte : name) {
            const auto c = static_cast<unsigned char>(byte);
            auto& edges = trie[state];
            auto at =
                std::lower_bound(edges.begin(), edges.end(), c,
                                 [](const auto& edge, unsigned char b) { return edge.first < b; });
            if (at == edges.end() || at->first != c) {
                const auto added = static_cast<std::uint32_t>(trie.size());
                at = edges.insert(at, {c, added});
                trie.emplace_back();
                last_name.push_back(kNone);
                first_name_.push_back(kNone);
            }
            state = at->second;
        }
        const auto index = static_cast<std::uint32_t>(i);
        if (first_name_[state] == kNone) {
            first_name_[state] = index;
        } else {
            same_name_[last_name[state]] = index;
        }
        last_name[state] = index;
    }
    const std::size_t states = trie.size();
    edges_.reserve(states + 1);
    edge_bytes_.reserve(states - 1);
    edge_targets_.reserve(states - 1);
    for (const auto& edges : trie) {
        edges_.push_back(static_cast<std::uint32_t>(edge_bytes_.size()));
        for (const auto& [c, target] : edges) {
            edge_bytes_.push_back(c);
            edge_targets_.push_back(target);
        }
    }
    edges_.push_back(static_cast<std::uint32_t>(edge_bytes_.size()));
    for (const auto& [c, target] : trie[0]) {
        root_[c] = target;
    }
    trie = {};

    // Failure links breadth first: a state's link is shorter than the state, so it is
    // known when the state is reached.
    fail_.assign(states, 0);
    report_.assign(states, kNone);
    seen_.assign(states, 0);
    std::vector<std::uint32_t> queue;
    queue.reserve(states);
    queue.push_back(0);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t state = queue[head];
        for (std::uint32_t e = edges_[state]; e < edges_[state + 1]; ++e) {
            const std::uint32_t target = edge_targets_[e];
            fail_[target] = state == 0 ? 0 : step(fail_[state], edge_bytes_[e]);
            report_[target] = first_name_[target] != kNone ? target : report_[fail_[target]];
            queue.push_back(target);
        }
    }
}

std::uint32_t NameAutomaton::child(std::uint32_t state, unsigned char c) const {
    const unsigned char* begin = edge_bytes_.data() + edges_[state];
    const unsigned char* end = edge_bytes_.data() + edges_[state + 1];
    const unsigned char* at =
        end - begin <= 8 ? std::find(begin, end, c) : std::lower_bound(begin, end, c);
    if (at == end || *at != c) {
        return kNone;
    }
    return edge_targets_[static_cast<std::size_t>(at - edge_bytes_.data())];
}

std::uint32_t NameAutomaton::next_pass() const {
    if (++pass_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        pass_ = 1;
    }
    return pass_;
}

} // namespace norvique
