#include "name_automaton.h"

#include <algorithm>
#include <utility>

namespace norvique {

namespace {

struct Sorted {
    std::uint64_t start; // the first eight bytes as one number, zeros after the end
    std::uint32_t index;
};

// Sorts by name, then by index: by the first eight bytes in one stable pass per byte that
// differs among the names (a hundred thousand names sort in a few passes over them, where
// comparing them costs several times as much), then each run that shares them by the rest
// of the names. The names come in index order, so each pass keeps equal ones in it.
void sort_names(std::vector<Sorted>& sorted, const NameList& names) {
    std::vector<Sorted> other(sorted.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::size_t counts[257] = {};
        for (const Sorted& s : sorted) {
            ++counts[(s.start >> shift & 0xFF) + 1];
        }
        if (std::find(std::begin(counts), std::end(counts), sorted.size()) != std::end(counts)) {
            continue; // every name has the same byte there
        }
        for (std::size_t b = 0; b < 256; ++b) {
            counts[b + 1] += counts[b];
        }
        for (const Sorted& s : sorted) {
            other[counts[s.start >> shift & 0xFF]++] = s;
        }
        sorted.swap(other);
    }
    for (auto run = sorted.begin(); run != sorted.end();) {
        const auto run_end =
            std::find_if(run, sorted.end(), [&](const Sorted& s) { return s.start != run->start; });
        if (run_end - run > 1) {
            std::sort(run, run_end, [&names](const Sorted& a, const Sorted& b) {
                const int by_name = names[a.index].compare(names[b.index]);
                return by_name != 0 ? by_name < 0 : a.index < b.index;
            });
        }
        run = run_end;
    }
}

} // namespace

NameAutomaton::NameAutomaton(const NameList& names, std::size_t count) {
    // The trie is made from the names in sorted order: a name shares with the one before
    // it the states of their common prefix and adds the rest, so each state's transitions
    // come in the order of their bytes, and no state needs a container of its own.
    std::vector<Sorted> sorted;
    count = std::min(count, names.size());
    sorted.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view name = names[i];
        if (name.empty()) {
            continue;
        }
        longest_ = std::max(longest_, name.size());
        std::uint64_t start = 0;
        for (std::size_t k = 0; k < 8; ++k) {
            start = start << 8 | (k < name.size() ? static_cast<unsigned char>(name[k]) : 0u);
        }
        sorted.push_back({start, static_cast<std::uint32_t>(i)});
    }
    sort_names(sorted, names);
    struct Edge {
        std::uint32_t from;
        std::uint32_t to;
        unsigned char byte;
    };
    std::vector<Edge> edges;
    std::vector<std::uint32_t> first_name;
    std::vector<std::uint32_t> path{0}; // the states of the name before, from the root
    std::vector<std::uint32_t> last_name{kNone};
    first_name.push_back(kNone);
    std::string_view before;
    for (const auto [start, index] : sorted) {
        const std::string_view name = names[index];
        std::size_t shared = 0;
        while (shared < before.size() && shared < name.size() && before[shared] == name[shared]) {
            ++shared;
        }
        path.resize(shared + 1);
        for (std::size_t k = shared; k < name.size(); ++k) {
            const auto added = static_cast<std::uint32_t>(first_name.size());
            edges.push_back({path.back(), added, static_cast<unsigned char>(name[k])});
            path.push_back(added);
            first_name.push_back(kNone);
            last_name.push_back(kNone);
        }
        const std::uint32_t state = path.back();
        if (first_name[state] == kNone) {
            first_name[state] = index;
        } else {
            if (same_name_.empty()) {
                same_name_.assign(count, kNone);
            }
            same_name_[last_name[state]] = index;
        }
        last_name[state] = index;
        before = name;
    }
    const std::size_t states = first_name.size();
    // Each state's transitions side by side, in the order they were made.
    std::vector<std::uint32_t> edge_begin(states + 1, 0);
    for (const Edge& edge : edges) {
        ++edge_begin[edge.from + 1];
    }
    for (std::size_t s = 0; s < states; ++s) {
        edge_begin[s + 1] += edge_begin[s];
    }
    edge_bytes_.resize(edges.size());
    edge_targets_.resize(edges.size());
    std::vector<std::uint32_t> next(edge_begin.begin(), edge_begin.end() - 1);
    for (const Edge& edge : edges) {
        const std::uint32_t at = next[edge.from]++;
        edge_bytes_[at] = edge.byte;
        edge_targets_[at] = edge.to;
        if (edge.from == 0) {
            root_[edge.byte] = edge.to;
        }
    }

    // Failure links breadth first: a state's link is shorter than the state, so it is
    // known when the state is reached.
    // Each state's data side by side: a step reads one place for the state it is in.
    states_.resize(states + 1);
    for (std::size_t state = 0; state <= states; ++state) {
        states_[state].edges = edge_begin[state];
        states_[state].first_name = state < states ? first_name[state] : kNone;
    }
    seen_.assign(states, 0);
    std::vector<std::uint32_t> queue;
    queue.reserve(states);
    queue.push_back(0);
    for (std::size_t head = 0; head < queue.size(); ++head) {
        const std::uint32_t state = queue[head];
        for (std::uint32_t e = states_[state].edges; e < states_[state + 1].edges; ++e) {
            const std::uint32_t target = edge_targets_[e];
            State& reached = states_[target];
            reached.fail = state == 0 ? 0 : step(states_[state].fail, edge_bytes_[e]);
            reached.report = reached.first_name != kNone ? target : states_[reached.fail].report;
            queue.push_back(target);
        }
    }
}

std::uint32_t NameAutomaton::next_pass() const {
    if (++pass_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        pass_ = 1;
    }
    return pass_;
}

} // namespace norvique
