// Resolving the variables computes a value the plain way where that is the same computation:
// values, messages and the budget left must be those of the general way, always.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "evaluation.h"

namespace norvique {
namespace {

using Variables = std::vector<std::pair<std::string, std::string>>;

OrderedTable<std::string> table_of(const Variables& variables) {
    OrderedTable<std::string> table;
    for (const auto& [name, value] : variables) {
        table.set(name, value);
    }
    return table;
}

// A budget with each limit cut to 1/`share` of the default one, and with the text the
// evaluator may read cut apart, so that the limits are met half way through a file.
WorkBudget budget_of(std::uint64_t share, std::uint64_t evaluated_bytes) {
    WorkBudget budget;
    budget.integer_bits /= share;
    budget.substituted_bytes /= share;
    budget.scanned_bytes /= share;
    budget.evaluated_bytes = evaluated_bytes;
    return budget;
}

void expect_same_budget(const WorkBudget& plain, const WorkBudget& general) {
    EXPECT_EQ(plain.integer_bits, general.integer_bits);
    EXPECT_EQ(plain.substituted_bytes, general.substituted_bytes);
    EXPECT_EQ(plain.calls, general.calls);
    EXPECT_EQ(plain.evaluated_bytes, general.evaluated_bytes);
    EXPECT_EQ(plain.scanned_bytes, general.scanned_bytes);
}

void expect_ways_agree(const Variables& variables, const WorkBudget& start) {
    const OrderedTable<std::string> table = table_of(variables);
    WorkBudget plain_budget = start;
    WorkBudget general_budget = start;
    const auto plain = resolve_variables(table, plain_budget, ValueWay::plain_where_possible);
    const auto general = resolve_variables(table, general_budget, ValueWay::general_only);
    ASSERT_EQ(plain.ok(), general.ok())
        << (plain.ok() ? general.error() : plain.error()).description;
    if (plain.ok()) {
        ASSERT_EQ(plain.value().size(), general.value().size());
        for (std::size_t i = 0; i < plain.value().size(); ++i) {
            EXPECT_EQ(plain.value()[i].first, general.value()[i].first);
            EXPECT_EQ(to_canonical_text(plain.value()[i].second),
                      to_canonical_text(general.value()[i].second))
                << plain.value()[i].first;
            EXPECT_EQ(plain.value()[i].second.is_integer(), general.value()[i].second.is_integer());
        }
    } else {
        EXPECT_EQ(plain.error().kind, general.error().kind);
        EXPECT_EQ(plain.error().description, general.error().description);
    }
    expect_same_budget(plain_budget, general_budget);
}

const WorkBudget kBudgets[] = {
    WorkBudget{}, budget_of(1, 40), // the evaluator's text runs out within a few values
    budget_of(50'000, 64),          // the big integers and the substitutions run out
};

// Files where substituting then reading could differ from reading the values as they
// stand: names inside names, signs before powers, a "%" or a "," or a "\" that a value
// holds or a substitution places, blanks, big and exponent values, faults of every kind.
TEST(ResolvingValues, ThePlainWayAgreesWithTheGeneralWayOnTrapFiles) {
    const std::vector<Variables> traps = {
        {{"A", "2"}, {"AB", "3"}, {"C", "AB*2"}},
        {{"V1", "1"}, {"V12", "V1+1"}, {"V123", "V12*V1"}},
        {{"N", "-2"}, {"P", "N^2"}, {"Q", "N**2"}, {"R", "0-N*N"}},
        {{"R", "5"}, {"S", "R%"}, {"T", "R%2"}, {"U", "50%"}},
        {{"D", "1,5"}, {"E", "D+1"}, {"F", "1.5"}},
        {{"M", "7\\2"}, {"K", "M\\2"}, {"L", "9-M"}},
        {{"B", " 1+2 "}, {"B2", "1 + 2"}, {"B3", "( B2 )"}},
        {{"Z", "1/0"}},
        {{"Z", "0/0"}},
        {{"Z", "1.5/0"}},
        {{"Z", "5\\0"}},
        {{"G", "2**200"}, {"H", "G*G"}, {"I", "G-G+1"}},
        {{"W", "99999999999999999999*99999999999999999999"}, {"X", "W/W"}},
        {{"T", "1/100000"}, {"U", "T*2"}, {"Y", "T+1e-5"}},
        {{"Big", "1e300*1e300"}, {"Neg", "0-1e300*1e300"}},
        {{"Long", "1.00000000000000000001"}, {"Short", "0.1+0.2"}},
        {{"P1", "(1+2"}},
        {{"P1", "1+2)"}},
        {{"P1", "1+*2"}},
        {{"P1", ""}},
        {{"P1", "x+1"}},
        {{"P1", "P1+1"}},
        {{"N1", "-0.0"}, {"N2", "0-0.0"}, {"N3", "-N2"}},
        {{"I1", "9223372036854775807"}, {"I2", "I1+1"}, {"I3", "0-I1-2"}},
        {{"E", "2"}, {"F", "1e3"}, {"G", "3E2"}},
        {{"Tab", "1\t+2"}, {"Nl", "1+\n2"}},
        {{"X", "4"}, {"Y", "X X"}},
        {{"Fn", "F[1]"}},
    };
    for (const Variables& file : traps) {
        for (const WorkBudget& budget : kBudgets) {
            SCOPED_TRACE(file.front().first + "=" + file.front().second);
            expect_ways_agree(file, budget);
        }
    }
}

// A random chained file: names drawn from a few letters and digits, so that many lie
// inside others, each value made of the names before it, numbers and operators.
Variables random_chained_file(std::mt19937_64& random) {
    static const std::vector<std::string> pieces = {"+",
                                                    "-",
                                                    "*",
                                                    "/",
                                                    "(",
                                                    ")",
                                                    " ",
                                                    "^",
                                                    "%",
                                                    "\\",
                                                    ",",
                                                    ".",
                                                    "0",
                                                    "1",
                                                    "7",
                                                    "12",
                                                    "0.5",
                                                    "1e3",
                                                    "99999999999999999999",
                                                    "**",
                                                    "2**70"};
    const auto below = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    Variables file;
    const std::size_t count = 2 + below(40);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name(1, "VWv"[below(3)]);
        for (std::size_t length = below(4); length > 0; --length) {
            name.push_back("0123_a"[below(6)]);
        }
        std::string value;
        for (std::size_t length = 1 + below(6); length > 0; --length) {
            if (!names.empty() && below(2) == 0) {
                value += names[below(names.size())];
            } else if (below(3) == 0) {
                value += pieces[below(pieces.size())];
            } else {
                value += std::to_string(below(1000));
            }
            value += "+-*/"[below(4)];
        }
        value += std::to_string(below(100));
        names.push_back(name);
        file.emplace_back(std::move(name), std::move(value));
    }
    return file;
}

TEST(ResolvingValues, ThePlainWayAgreesWithTheGeneralWayOnRandomChainedFiles) {
    std::mt19937_64 random(20'261'221);
    for (int round = 0; round < 3000; ++round) {
        const Variables file = random_chained_file(random);
        const WorkBudget& budget = kBudgets[static_cast<std::size_t>(round) % std::size(kBudgets)];
        SCOPED_TRACE(round);
        expect_ways_agree(file, budget);
        if (testing::Test::HasFailure()) {
            return;
        }
    }
}

// Each value of a file rewritten with the names above it, as resolving does, by the fast
// search (names by their hash, the text rewritten aside) and by the general one (the
// automaton, edits in place): the same texts, the same outcomes, the same budget left.
// The budget is carried from value to value, so that the limits are met part way.
void expect_searches_agree(const Variables& file, const WorkBudget& start) {
    VariableIndex index;
    for (const auto& [name, value] : file) {
        index.add(name, value);
    }
    WorkBudget fast_budget = start;
    WorkBudget general_budget = start;
    for (std::size_t i = 0; i < file.size(); ++i) {
        SCOPED_TRACE(file[i].first + "=" + file[i].second);
        PlainText fast{file[i].second};
        PlainText general{file[i].second};
        // A text that keeps where each byte came from is edited in place, names found fast.
        TrackedText tracked{file[i].second};
        WorkBudget tracked_budget = fast_budget;
        const auto fast_outcome =
            index.replace(fast, i, fast_budget, VariableIndex::Strategy::indexed);
        const auto general_outcome =
            index.replace(general, i, general_budget, VariableIndex::Strategy::indexed_in_place);
        const auto tracked_outcome =
            index.replace(tracked, i, tracked_budget, VariableIndex::Strategy::indexed);
        ASSERT_EQ(fast_outcome, general_outcome);
        ASSERT_EQ(tracked_outcome, general_outcome);
        EXPECT_EQ(fast.str(), general.str());
        EXPECT_EQ(tracked.str(), general.str());
        expect_same_budget(fast_budget, general_budget);
        expect_same_budget(tracked_budget, general_budget);
        if (fast_outcome != VariableIndex::Outcome::replaced) {
            return;
        }
    }
}

TEST(ResolvingValues, TheFastNameSearchAgreesWithTheGeneralOne) {
    std::vector<Variables> files = {
        // names inside names, each the one before with a byte more, chained 1 to 3 deep
        {{"V1", "1"}, {"V11", "V1+1"}, {"V111", "V11*V1"}, {"V1111", "V111+V11+V1"}},
        // a name made by the value put in, and one unmade by a name before it
        {{"a", "1e-05"}, {"e", "7"}, {"x", "a+e"}, {"1e", "x*2"}, {"ae", "a+ae"}},
        // repeated, overlapping, referring forward and undefined
        {{"aa", "1"}, {"aaa", "aaaa+aa"}, {"B", "C+1"}, {"C", "2"}, {"D", "Z+aaa"}},
        {{"T", "2"}, {"T", "3"}, {"TT", "TTT"}, {"X", "T+TT+TTTTT"}},
        // names that are no words, and an empty one
        {{"é", "3"}, {"", "4"}, {"1+", "é+é"}, {"*é", "1+1+*é"}, {"x y", "x y x y"}},
    };
    // Many names of one first byte and of many lengths over long runs of it: the search
    // by hash would cost too much there and gives way to the automaton.
    Variables runs;
    for (int i = 1; i <= 40; ++i) {
        runs.emplace_back(std::string(static_cast<std::size_t>(i), 'q'),
                          std::string(static_cast<std::size_t>(3 * i), 'q') + "+1");
    }
    files.push_back(runs);
    // A long chain where each value holds the names of the three lines above it.
    Variables chain;
    for (int i = 1; i <= 300; ++i) {
        std::string value = "1";
        for (int back = 1; back <= 3 && back < i; ++back) {
            value.append("+V").append(std::to_string(i - back));
        }
        std::string name("V"); // piece by piece: g++ 12 warns wrongly on "V" + std::to_string
        chain.emplace_back(name.append(std::to_string(i)), value);
    }
    files.push_back(chain);
    std::mt19937_64 random(20'261'222);
    for (int round = 0; round < 300; ++round) {
        files.push_back(random_chained_file(random));
    }
    for (const Variables& file : files) {
        for (const WorkBudget& budget : {kBudgets[0], budget_of(200'000, 64)}) {
            SCOPED_TRACE(file.front().first + "=" + file.front().second);
            expect_searches_agree(file, budget);
        }
    }
}

} // namespace
} // namespace norvique
