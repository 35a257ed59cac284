#include "ordered_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace norvique {
namespace {

// Thousands of names, each set once or more in a mixed order, against a plain model: the
// order of first insertion, the last value, its line, and the names never set.
TEST(OrderedTable, KeepsFirstPlacesAndLastValuesAcrossGrowth) {
    OrderedTable<std::string> table;
    std::vector<std::string> order;
    std::map<std::string, std::pair<std::string, std::size_t>> model;
    std::size_t line = 1;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 5000; i += round + 1) {
            // Names that share long prefixes and differ in one byte, and the empty name.
            const std::string name =
                i == 0 ? std::string() : "Nom_" + std::to_string(i * 7919 % 5003);
            const std::string value = std::to_string(round) + "/" + std::to_string(i);
            if (!model.count(name)) {
                order.push_back(name);
            }
            model[name] = {value, line};
            table.set(name, value, line++);
        }
    }
    ASSERT_EQ(table.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& [value, value_line] = model.at(order[i]);
        EXPECT_EQ(table[i].first, order[i]);
        EXPECT_EQ(table[i].second, value);
        EXPECT_EQ(table.line(i), value_line);
        ASSERT_TRUE(table.find(order[i]));
        EXPECT_EQ(*table.find(order[i]), value);
        EXPECT_EQ(table.line_of(order[i]), value_line);
    }
    for (const std::string absent : {"Nom_5003", "Nom_", "nom_1", "Nom_1 ", "x"}) {
        EXPECT_FALSE(table.find(absent)) << absent;
        EXPECT_EQ(table.line_of(absent), 0u) << absent;
    }
}

TEST(OrderedTable, EmptyTableFindsNothing) {
    const OrderedTable<int> table;
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.find("A"), nullptr);
    EXPECT_EQ(table.find(""), nullptr);
    EXPECT_EQ(table.line_of("A"), 0u);
}

} // namespace
} // namespace norvique
