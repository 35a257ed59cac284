// Checks and rewrites of formula text: parentheses, percent signs, percentages, "\" and
// "^", variable substitution and the finding of calls.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rewriting.h"
#include "rewriting_variables.h"
#include "text.h"
#include "text_edits.h"

namespace norvique {
namespace {

TEST(ParenthesisCheck, GivesUnmatchedClosingThenOpeningOffsets) {
    struct Case {
        const char* text;
        std::vector<std::size_t> offsets;
    };
    const Case cases[] = {
        {"(1+2", {0}},
        {"(1+2))", {5}},
        {")(", {0, 1}},
        {"((1)", {0}},
        {"())(", {2, 3}},
        {"(()))(()", {4, 5}},
        {"(1+2)*[3", {}},
        {"(1+2)", {}},
        // Offsets count characters, not bytes.
        {"é(", {1}},
        {"(€))", {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parenthesis_check(c.text), c.offsets);
    }
}

// Texts without any parenthesis are told apart eight bytes at a time: a parenthesis is
// found at every place of a text, among the neighbouring byte values "'", "*" and "+".
TEST(ParenthesisCheck, FindsAParenthesisAtEveryPlace) {
    const struct {
        std::string inserted;
        std::vector<std::size_t> offsets; // from the place of the insertion
    } cases[] = {
        {"(", {0}},
        {")", {0}},
        {")(", {0, 1}},
        {"()", {}},
    };
    for (const auto& c : cases) {
        for (std::size_t length = 0; length <= 20; ++length) {
            for (std::size_t place = 0; place <= length; ++place) {
                std::string text;
                for (std::size_t i = 0; i < length; ++i) {
                    text.push_back("'*+1"[i % 4]);
                }
                text.insert(place, c.inserted);
                SCOPED_TRACE(text);
                std::vector<std::size_t> expected;
                for (const std::size_t offset : c.offsets) {
                    expected.push_back(place + offset);
                }
                EXPECT_EQ(parenthesis_check(text), expected);
            }
        }
    }
}

TEST(PercentCheck, FindsTheFirstDigitAfterAPercentSign) {
    struct Case {
        const char* text;
        std::optional<std::string> found;
    };
    const Case cases[] = {
        {"20%5", "%5"},          {"5%%5", "%5"},          {"10%3+2%4", "%3"},
        {"20% 5", std::nullopt}, {"7 % 2", std::nullopt}, {"20%", std::nullopt},
        {"5%-2", std::nullopt},  {"5%(2)", std::nullopt}, {"%٣", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(check_invalid_percent_usage(c.text), c.found);
    }
}

TEST(ConvertPercentages, ReplacesEachPercentageByItsValue) {
    struct Case {
        std::string text;
        std::string converted;
    };
    const Case cases[] = {
        {"20%", "0.2"},
        {"100%", "1.0"},
        {"5%", "0.05"},
        {"1.1%", "0.011000000000000001"},
        {"0.7%", "0.006999999999999999"},
        {"0.001%", "1e-05"},
        {"1,5%", "0.015"},
        {"12.%", "0.12"},
        {"0%", "0.0"},
        {"05%", "0.05"},
        {"20%*150", "0.2*150"},
        {"7%2", "0.072"},
        {"5%%", "0.05%"},
        {".5%", ".0.05"},
        {"x1%", "x0.01"},
        {"(2+3)%", "(2+3)%"},
        {"X%", "X%"},
        {"5 %", "5 %"},
        {"1.2.3%", "1.0.023"},
        {"TxTVA_TN%", "TxTVA_TN%"},
        {"Taux2%", "Taux0.02"},
        {"7\\2%", "7\\0.02"},
        // Digits of other scripts are no digits here.
        {"٣%", "٣%"},
        // Beyond the range of doubles, and below it.
        {std::string("1").append(400, '0').append("%"), "inf"},
        {std::string("0.").append(400, '0').append("1%"), "0.0"},
        {std::string("0.").append(320, '0').append("5%"), "5e-323"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(convert_percentages(c.text), c.converted);
    }
}

TEST(SignRewrites, TurnCaretIntoPowerAndCommaIntoPoint) {
    EXPECT_EQ(replace_power_operator("2^3^2"), "2**3**2");
    EXPECT_EQ(replace_power_operator("x^-1^"), "x**-1**");
    EXPECT_EQ(replace_decimal_commas("1,5+2,,5"), "1.5+2..5");
}

// The one pass over a field's text gives what the steps give one after the other, on
// texts of every kind: ASCII or not, broken UTF-8, white space of the whole set at either
// end, commas, parentheses and every rewrite character, shorter and longer than a word.
TEST(ReadFormula, OnePassAgreesWithTheSeparateSteps) {
    const auto expect_same = [](const std::string& field) {
        SCOPED_TRACE(testing::PrintToString(field));
        const FormulaReading fused = read_formula(field);
        const FormulaReading steps = read_formula_in_steps(field);
        EXPECT_EQ(fused.field_size, steps.field_size);
        ASSERT_EQ(fused.valid_utf8, steps.valid_utf8);
        if (!steps.valid_utf8) {
            return;
        }
        EXPECT_EQ(fused.trimmed.data(), steps.trimmed.data());
        EXPECT_EQ(fused.trimmed.size(), steps.trimmed.size());
        EXPECT_EQ(fused.decimal_comma, steps.decimal_comma);
        EXPECT_EQ(fused.parentheses_balance, steps.parentheses_balance);
        EXPECT_TRUE(fused.triggers == steps.triggers);
    };
    const char* const table[] = {
        "",
        " ",
        "\t\n",
        "1+2",
        "  1,5+2  ",
        "(1+2",
        "1+2)",
        ")(",
        "(((1)))",
        "20%*3",
        "2^3",
        "7\\2",
        "F[1;2]",
        "\xC2\xA0"
        "1,5\xE3\x80\x80",
        "\xFF",
        "1+\xC3",
        "\xED\xA0\x80",
        "\xC0\xAF",
        "\xF4\x90\x80\x80",
        "\x80(",
        "\xEF\xBB\xBF"
        "1",
        "\xE2\x80\x8B"
        "1",
        "(\xC3\xA9))",
        "%^\\[,()",
    };
    for (const char* field : table) {
        expect_same(field);
    }
    expect_same(std::string("1\0(", 3));
    expect_same(std::string(" \0 ", 3));

    // Pieces of text: white space of the set (both ends of each range), characters beyond
    // ASCII that are not white space, broken sequences, and what formulas hold.
    const std::vector<std::string> blanks = {
        "\t",           "\r",           "\x1C",         " ",
        "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80",
        "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF",
        "\xE2\x81\x9F", "\xE3\x80\x80"};
    const std::vector<std::string> pieces = {"1",
                                             "23",
                                             "+",
                                             "-",
                                             "*",
                                             "/",
                                             ",",
                                             ".",
                                             "(",
                                             ")",
                                             "%",
                                             "^",
                                             "\\",
                                             "[",
                                             "]",
                                             ";",
                                             "x",
                                             "\xC3\xA9",
                                             "\xE2\x82\xAC",
                                             "\xF0\x9F\x98\x80",
                                             "\xEF\xBB\xBF",
                                             "\xE2\x80\x8B",
                                             "\xFF",
                                             "\xC3",
                                             "\x80",
                                             "\xED\xA0\x80",
                                             "\xC0\xAF",
                                             "'",
                                             "&",
                                             "$"};
    std::mt19937 random(20240611);
    const auto pick = [&](const std::vector<std::string>& from) -> const std::string& {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    for (int round = 0; round < 20000; ++round) {
        std::string field;
        const int edge = static_cast<int>(random() % 4);
        for (int i = 0; i < edge; ++i) {
            field += pick(blanks);
        }
        const int length = static_cast<int>(random() % 24);
        // Broken bytes in one text out of four: the others reach every later step.
        const bool may_break = random() % 4 == 0;
        for (int i = 0; i < length; ++i) {
            const std::string& piece = random() % 6 == 0 ? pick(blanks) : pick(pieces);
            field.append(!may_break && !is_valid_utf8(piece) ? std::string_view("0")
                                                             : std::string_view(piece));
        }
        for (int i = static_cast<int>(random() % 4); i > 0; --i) {
            field += pick(blanks);
        }
        expect_same(field);
    }
}

ResolvedVariables variables_of(std::vector<std::pair<std::string, Number>> entries) {
    return ResolvedVariables(entries.begin(), entries.end());
}

TEST(ReplaceVariables, ReplacesEachNameInTableOrderWithoutWordBoundaries) {
    struct Case {
        const char* text;
        ResolvedVariables variables;
        const char* replaced;
    };
    const Case cases[] = {
        {"Taux2", variables_of({{"Taux", Number::real(0.2)}, {"Taux2", Number::integer(9)}}),
         "0.22"},
        {"Taux2", variables_of({{"Taux2", Number::integer(9)}, {"Taux", Number::real(0.2)}}), "9"},
        {"FonctionA[2]", variables_of({{"n", Number::integer(5)}}), "Fo5ctio5A[2]"},
        {"a", variables_of({{"a", Number::real(1e-05)}, {"e", Number::integer(7)}}), "17-05"},
        {"aaa", variables_of({{"aa", Number::integer(1)}}), "1a"},
        {"X**2", variables_of({{"X", Number::integer(-3)}}), "-3**2"},
        {"2-X", variables_of({{"X", Number::integer(-3)}}), "2--3"},
        {"1+1", variables_of({{"", Number::integer(5)}}), "1+1"},
        {"ab", variables_of({{"a", Number::integer(1)}, {"1b", Number::integer(2)}}), "2"},
        {"été", variables_of({{"é", Number::integer(3)}}), "3t3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(replace_variables(c.text, c.variables), c.replaced);
    }
}

// The index used for large tables must give exactly what replacing name by name gives.
TEST(VariableIndex, IndexedScanAgreesWithNameByName) {
    const std::vector<std::pair<std::string, std::string>> table = {
        {"Taux", "0.2"}, {"Taux2", "9"},   {"n", "5"},    {"a", "1e-05"}, {"e", "7"},
        {"aa", "1"},     {"", "4"},        {"x", "-3"},   {"7", "x"},     {"ab", "c"},
        {"c", "cc"},     {"Fo5", "n"},     {"5", "ab"},   {"é", "e"},     {"1e", "Taux"},
        {"Taux", "8"},   {"0.2", "Taux2"}, {"ctio", "x"}, {"1-", "a"},    {"-05", "n"},
    };
    VariableIndex index;
    for (const auto& [name, value] : table) {
        index.add(name, value);
    }
    const char* texts[] = {"Taux2",     "FonctionA[2]", "aaa+e",   "x*7", "Taux2%+ab",
                           "1e-05",     "été",          "cccc",    "",    "Fo5ctio5A",
                           "aTaux2nab", "0.2+Taux",     "aaaa1e-", "xabé"};
    constexpr auto unlimited = std::numeric_limits<std::uint64_t>::max();
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        for (std::size_t limit : {std::size_t{3}, std::size_t{11}, table.size()}) {
            SCOPED_TRACE(limit);
            WorkBudget budget{unlimited, unlimited, unlimited, unlimited, unlimited};
            PlainText simple{std::string(text)};
            PlainText indexed{std::string(text)};
            ASSERT_EQ(index.replace(simple, limit, budget, VariableIndex::Strategy::name_by_name),
                      VariableIndex::Outcome::replaced);
            ASSERT_EQ(index.replace(indexed, limit, budget, VariableIndex::Strategy::indexed),
                      VariableIndex::Outcome::replaced);
            EXPECT_EQ(indexed.str(), simple.str());
        }
    }
}

using NameTable = std::vector<std::pair<std::string, std::string>>;

// The substitution as its rule reads: each name in table order, every occurrence left to
// right without overlapping, in the text the names before it left.
std::string replaced_name_by_name(std::string text, const NameTable& table, std::size_t limit) {
    for (std::size_t i = 0; i < limit && i < table.size(); ++i) {
        const auto& [name, value] = table[i];
        if (name.empty()) {
            continue;
        }
        std::string out;
        std::size_t kept = 0;
        for (std::size_t at = text.find(name); at != std::string::npos;
             at = text.find(name, at + name.size())) {
            out.append(text, kept, at - kept).append(value);
            kept = at + name.size();
        }
        text = out.append(text, kept);
    }
    return text;
}

VariableIndex index_of(const NameTable& table) {
    VariableIndex index;
    for (const auto& [name, value] : table) {
        index.add(name, value);
    }
    return index;
}

// Names, values and texts of a few bytes that values are made of: names overlap, are
// made by the values put in and unmade by the names before them.
TEST(VariableIndex, AgreesWithTheRuleOnRandomTables) {
    std::mt19937 random(20261221);
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    const std::string bytes = "ab1e-.";
    const auto word = [&](std::size_t most) {
        std::string w(below(most + 1), ' ');
        for (char& c : w) {
            c = bytes[below(bytes.size())];
        }
        return w;
    };
    constexpr auto unlimited = std::numeric_limits<std::uint64_t>::max();
    for (int round = 0; round < 3000; ++round) {
        NameTable table(1 + below(60));
        for (auto& [name, value] : table) {
            name = word(below(8) == 0 ? 9 : 3);
            value = word(4);
            // Names that share more than their first eight bytes, some told apart only
            // by a NUL after their end or a byte beyond the eighth.
            if (below(6) == 0) {
                name.insert(0, below(2) == 0 ? std::string("ab1e-.ab1e")
                                             : std::string("ab1e-.a\0", 8));
            }
        }
        const VariableIndex index = index_of(table);
        for (int t = 0; t < 4; ++t) {
            std::string text = word(below(4) == 0 ? 200 : 30);
            if (below(3) == 0) {
                text.insert(below(text.size() + 1), table[below(table.size())].first);
            }
            const std::size_t limit = below(table.size() + 1);
            SCOPED_TRACE(testing::Message()
                         << "round " << round << ", text " << text << ", limit " << limit);
            const std::string expected = replaced_name_by_name(text, table, limit);
            for (const auto strategy :
                 {VariableIndex::Strategy::automatic, VariableIndex::Strategy::indexed}) {
                WorkBudget budget{unlimited, unlimited, unlimited, unlimited, unlimited};
                PlainText replaced{text};
                ASSERT_EQ(index.replace(replaced, limit, budget, strategy),
                          VariableIndex::Outcome::replaced);
                ASSERT_EQ(replaced.str(), expected);
            }
        }
    }
}

// The names found in a text are tried in table order whatever the order they are found
// in, each once, however many wait at once: found in order, against it, repeated, and
// made by the values put in (each value holds the name after its own, and the first name,
// which is not to be replaced again once tried).
TEST(VariableIndex, TriesTheNamesFoundInTableOrderHoweverTheyCome) {
    NameTable table;
    for (int i = 0; i < 40; ++i) {
        // Built piece by piece: g++ 12 warns wrongly on "n" + std::to_string(i).
        std::string name("n");
        name.append(std::to_string(100 + i));
        std::string value("(");
        value.append(i + 1 < 40 ? "n" : "").append(std::to_string(i + 1 < 40 ? 101 + i : 7));
        table.emplace_back(name, value.append("+n100)"));
    }
    const auto joined = [&](const std::vector<int>& order) {
        std::string text;
        for (const int i : order) {
            text.append(text.empty() ? "" : "*").append(table[static_cast<std::size_t>(i)].first);
        }
        return text;
    };
    std::vector<int> ascending(40);
    std::iota(ascending.begin(), ascending.end(), 0);
    std::vector<int> descending(ascending.rbegin(), ascending.rend());
    std::vector<int> shuffled = ascending;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    std::vector<int> repeated = shuffled;
    repeated.insert(repeated.end(), descending.begin(), descending.begin() + 20);
    const std::vector<int> few_against_order = {30, 3, 17, 3, 2};
    constexpr auto unlimited = std::numeric_limits<std::uint64_t>::max();
    const VariableIndex index = index_of(table);
    for (const auto& order : {ascending, descending, shuffled, repeated, few_against_order}) {
        for (const std::size_t limit : {std::size_t{40}, std::size_t{25}}) {
            const std::string text = joined(order);
            SCOPED_TRACE(text + ", limit " + std::to_string(limit));
            WorkBudget budget{unlimited, unlimited, unlimited, unlimited, unlimited};
            PlainText replaced{text};
            ASSERT_EQ(index.replace(replaced, limit, budget, VariableIndex::Strategy::indexed),
                      VariableIndex::Outcome::replaced);
            EXPECT_EQ(replaced.str(), replaced_name_by_name(text, table, limit));
        }
    }
}

// A table of hundreds of names of many lengths sharing their first byte, and a text with
// a long run of that byte: each name is searched for where it may be, and all of that is
// paid from the budget, which stops it when it runs short.
TEST(VariableIndex, ManyNamesOfOneFirstByteArePaidFor) {
    NameTable table;
    std::vector<std::string> three_letters;
    for (char a = 'a'; a <= 'z'; ++a) {
        for (char b = 'a'; b <= 'z'; ++b) {
            three_letters.push_back({'x', a, b});
            table.emplace_back(three_letters.back(), "1");
        }
    }
    for (std::size_t length = 1; length <= 300; ++length) {
        table.emplace_back(std::string("x").append(length, 'q'), "1");
    }
    std::string text(24000, 'x');
    for (auto name = three_letters.rbegin(); name != three_letters.rend(); ++name) {
        text += *name;
    }
    const VariableIndex index = index_of(table);
    WorkBudget budget;
    const std::uint64_t scanned_before = budget.scanned_bytes;
    PlainText replaced{text};
    ASSERT_EQ(index.replace(replaced, table.size(), budget), VariableIndex::Outcome::replaced);
    EXPECT_EQ(replaced.str(), replaced_name_by_name(text, table, table.size()));
    const std::uint64_t cost = scanned_before - budget.scanned_bytes;
    EXPECT_GT(cost, text.size());

    WorkBudget short_one;
    short_one.scanned_bytes = cost - 1;
    PlainText stopped{text};
    EXPECT_EQ(index.replace(stopped, table.size(), short_one),
              VariableIndex::Outcome::too_much_scanning);
}

TEST(VariableIndex, StopsWhenTheTextWouldGrowPastTheBudget) {
    VariableIndex index;
    index.add("x", std::string(1000, '9'));
    WorkBudget budget;
    budget.substituted_bytes = 5000;
    PlainText text{"x+x+x+x"};
    EXPECT_EQ(index.replace(text, 1, budget), VariableIndex::Outcome::replaced);
    PlainText again{"x+x+x+x"};
    EXPECT_EQ(index.replace(again, 1, budget), VariableIndex::Outcome::too_much_text);
    EXPECT_EQ(again.str(), "x+x+x+x");
}

// A value's text is made once and kept, but each evaluation pays for it the first time it
// needs it, as an index made anew for that evaluation would make it pay.
TEST(VariableIndex, EachEvaluationPaysForAValueTextOnce) {
    VariableIndex index;
    mpz_class big;
    mpz_ui_pow_ui(big.get_mpz_t(), 2, 200);
    index.add("V", Number::integer(big));
    const std::uint64_t cost = 201 * kTextConversionWeight;
    const auto evaluate = [&](std::uint64_t bits, int uses) {
        index.begin_evaluation();
        WorkBudget budget;
        budget.integer_bits = bits;
        for (int i = 0; i < uses; ++i) {
            PlainText text{"V+1"};
            if (index.replace(text, 1, budget) != VariableIndex::Outcome::replaced) {
                return std::optional<std::uint64_t>();
            }
            EXPECT_EQ(text.str(), big.get_str() + "+1");
        }
        return std::optional<std::uint64_t>(budget.integer_bits);
    };
    EXPECT_EQ(evaluate(cost + 5, 3), 5u);           // paid once for three uses
    EXPECT_EQ(evaluate(cost - 1, 1), std::nullopt); // the kept text is not free
    EXPECT_EQ(evaluate(cost, 2), 0u);
}

// A value's text, whichever way it is made (machine integers take their own), is the
// canonical text of the value, at the edges of a machine word and beyond.
TEST(VariableIndex, PutsInTheCanonicalTextOfEachValue) {
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    const std::vector<Number> values = {
        Number::integer(0),
        Number::integer(9),
        Number::integer(10),
        Number::integer(1'000'000),
        Number::integer(largest),
        Number::integer(mpz_class(std::to_string(largest)) + 1),
        Number::integer(-1),
        Number::integer(std::numeric_limits<std::int64_t>::min()),
        Number::integer(mpz_class("123456789012345678901234567890")),
        Number::real(0.5),
        Number::real(-2.5),
        Number::real(1e20),
    };
    for (const Number& value : values) {
        const std::string text = to_canonical_text(value);
        SCOPED_TRACE(text);
        EXPECT_EQ(replace_variables("(X)", {{"X", value}}), "(" + text + ")");
    }
}

// A value as the evaluator computed it (a machine integer without a GMP integer made of it)
// is held as the number made of it is: the same text put in, the same budget paid, the
// same operand for the plain way.
TEST(VariableIndex, AComputedValueIsHeldAsTheNumberMadeOfIt) {
    constexpr auto largest = std::numeric_limits<std::int64_t>::max();
    const std::vector<arithmetic::Value> values = {
        arithmetic::Value(std::int64_t{0}),
        arithmetic::Value(std::int64_t{12}),
        arithmetic::Value(largest),
        arithmetic::Value(std::int64_t{-1}),
        arithmetic::Value(std::numeric_limits<std::int64_t>::min()),
        arithmetic::Value(mpz_class(7)),
        arithmetic::Value(mpz_class(std::to_string(largest)) + 1),
        arithmetic::Value(mpz_class("-123456789012345678901234567890")),
        arithmetic::Value(0.5),
        arithmetic::Value(0.1),
        arithmetic::Value(-2.5),
        arithmetic::Value(1e20),
    };
    const auto held = [](const VariableIndex& index) {
        WorkBudget budget;
        PlainText text{std::string("(X)+X1")};
        const auto outcome = index.replace(text, index.size(), budget);
        const std::optional<PlainOperand> operand = index.plain_operand("X");
        return std::string(text.str()) + " " + std::to_string(static_cast<int>(outcome)) + " " +
               std::to_string(budget.scanned_bytes) + " " + std::to_string(budget.integer_bits) +
               " " + std::to_string(budget.substituted_bytes) + " " +
               (operand ? std::to_string(operand->is_integer) + std::to_string(operand->integer) +
                              "/" + to_canonical_text(Number::real(operand->real))
                        : "-");
    };
    for (const arithmetic::Value& value : values) {
        const Number number = arithmetic::to_number(arithmetic::Value(value));
        SCOPED_TRACE(to_canonical_text(number));
        VariableIndex computed;
        computed.add("X", value);
        VariableIndex made;
        made.add("X", number);
        EXPECT_EQ(held(computed), held(made));
    }
}

// Once no byte of a short text can begin a name, the names still to be tried are not
// looked for, but paid for all the same: the budget left is what it is when one of them
// still has a first byte to look at.
TEST(VariableIndex, NamesThatCanNoLongerOccurAreStillPaidFor) {
    NameTable table;
    for (const char* name : {"V1", "V12", "V123", "V1234"}) {
        table.emplace_back(name, "7");
    }
    const VariableIndex index = index_of(table);
    const auto scanned = [&](const std::string& text, const std::string& expected) {
        WorkBudget budget;
        PlainText replaced{text};
        EXPECT_EQ(index.replace(replaced, table.size(), budget, VariableIndex::Strategy::indexed),
                  VariableIndex::Outcome::replaced);
        EXPECT_EQ(replaced.str(), expected);
        return WorkBudget{}.scanned_bytes - budget.scanned_bytes;
    };
    // "V1" is replaced first in both; in the second text a "V" is left.
    const std::uint64_t none_left = scanned("V1234+1", "7234+1");
    EXPECT_EQ(scanned("V1234+V", "7234+V"), none_left);
}

struct ExpectedCall {
    std::string func_name;
    std::vector<std::string> args;
    std::string call_text;
};

TEST(FindFunctionCalls, FindsNameAndArgumentsUpToTheFirstClosingBracket) {
    struct Case {
        std::string text;
        std::vector<ExpectedCall> calls;
    };
    const Case cases[] = {
        {"F[1]+G[2;3]", {{"F", {"1"}, "F[1]"}, {"G", {"2", "3"}, "G[2;3]"}}},
        {"Calcul_TTC[100; 0.2]", {{"Calcul_TTC", {"100", "0.2"}, "Calcul_TTC[100; 0.2]"}}},
        {"F[1]G[2]", {{"F", {"1"}, "F[1]"}, {"G", {"2"}, "G[2]"}}},
        {"ab+cd[1]", {{"cd", {"1"}, "cd[1]"}}},
        {"F[]", {{"F", {""}, "F[]"}}},
        {"F[1;2;]", {{"F", {"1", "2", ""}, "F[1;2;]"}}},
        {"F[1;2]]", {{"F", {"1", "2"}, "F[1;2]"}}},
        {"F[1G[2]", {{"F", {"1G[2"}, "F[1G[2]"}}},
        {"F [1]", {}},
        {"F[1\n]+G[2]", {{"G", {"2"}, "G[2]"}}},
        {"Fé[1]", {{"Fé", {"1"}, "Fé[1]"}}},
        {"2FonctionA[3]", {{"2FonctionA", {"3"}, "2FonctionA[3]"}}},
        {"FonctionA[FonctionA[2]]", {{"FonctionA", {"FonctionA[2"}, "FonctionA[FonctionA[2]"}}},
        {"F[\u00a0a ;\tb\u3000]", {{"F", {"a", "b"}, "F[\u00a0a ;\tb\u3000]"}}},
        {"x٣[1]", {{"x٣", {"1"}, "x٣[1]"}}},
        {"+[1]", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::vector<FunctionCall> found = find_function_calls(c.text);
        ASSERT_EQ(found.size(), c.calls.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].func_name, c.calls[i].func_name);
            EXPECT_EQ(found[i].args, c.calls[i].args);
            EXPECT_EQ(found[i].call_text, c.calls[i].call_text);
        }
    }
}

TEST(TrackedText, MapsEachCharacterToTheFormulaCharactersBehindIt) {
    TrackedText text("é^20%");
    text.apply({{2, 3, "**"}});  // "^" -> "**"
    text.apply({{4, 7, "0.2"}}); // "20%" -> "0.2"
    text.apply({{5, 7, "xyz"}}); // inside the earlier replacement
    ASSERT_EQ(text.str(), "é**0xyz");
    const std::vector<OriginSpan> origin = text.character_origin();
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected = {
        {0, 1}, {1, 2}, {1, 2}, {2, 5}, {2, 5}, {2, 5}, {2, 5}};
    ASSERT_EQ(origin.size(), expected.size());
    for (std::size_t i = 0; i < origin.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(origin[i].begin, expected[i].first);
        EXPECT_EQ(origin[i].end, expected[i].second);
    }
}

} // namespace
} // namespace norvique
